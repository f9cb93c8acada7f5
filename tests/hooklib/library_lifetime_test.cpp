// The library leaving and entering a running process.
#include "guardlet_records_expect.h"

using namespace guardlet_test;

TEST_F(GuardletTest, LibraryLeavesFromInsideAPassedOnCallAndComesBackFresh) {
  Host host;
  EXPECT_EQ(host.Do("password A gettext password"), "6 secret");
  // The window procedure runs inside the passed-on SendMessageA; the library must not be on its stack.
  EXPECT_EQ(host.Do("unloadinside"), "42 unloaded");
  EXPECT_EQ(host.Do("password A gettext password"), "6 secret");  // the real routine, unreplaced

  ClearOrvanne();
  WriteText(ListKey, HostKey(), OldRecord(":DISABLE"));
  EXPECT_EQ(host.Do("load"), "ok");
  EXPECT_EQ(host.Do("password A gettext password"), "0 UNTOUCHED");
  EXPECT_EQ(host.Do("keys K 0 255"), "0");
}
