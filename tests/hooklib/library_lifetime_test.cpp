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

TEST_F(GuardletTest, LoadingAgainAndAgainTakesNoNewCodeMemory) {
  Host host;
  EXPECT_EQ(host.Do("unload"), "ok");
  const std::string afterFirstCycle = host.Do("code");
  EXPECT_EQ(host.Do("cycle 40"), "ok");
  EXPECT_EQ(host.Do("code"), afterFirstCycle) << "KiB of private code after 1 and after 41 load/unload cycles";

  // The library that took the earlier loads' code back judges as a fresh one.
  WriteText(ListKey, HostKey(), OldRecord(":DISABLE"));
  EXPECT_EQ(host.Do("load"), "ok");
  EXPECT_EQ(host.Do("password A gettext password"), "0 UNTOUCHED");
  EXPECT_TRUE(host.Do("hook A 2").ends_with(" 0")) << "a made-up handle that no unhooking takes";
  EXPECT_EQ(host.Do("unload"), "ok");
  EXPECT_EQ(host.Do("password A gettext password"), "6 secret");
}
