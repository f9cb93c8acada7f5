// The library leaving and entering a running process.
#include <sstream>
#include <utility>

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

TEST_F(GuardletTest, LoadingAgainAndAgainTakesNoNewMemory) {
  Host host;
  EXPECT_EQ(host.Do("unload"), "ok");
  const auto privateKiB = [&host] {
    std::istringstream answer(host.Do("memory"));
    long code = -1, all = -1;
    answer >> code >> all;
    return std::pair{code, all};
  };
  const auto [codeAfterFirstCycle, allAfterFirstCycle] = privateKiB();
  for (int round = 0; round < 3; ++round) ASSERT_EQ(host.Do("cycle 10"), "ok");
  const auto [code, all] = privateKiB();
  EXPECT_EQ(code, codeAfterFirstCycle) << "KiB of private code after 1 and after 31 load/unload cycles";
  // Heaps may grow a little with the host's own work; one load's leftovers would be 64 KiB and more.
  EXPECT_LT(all - allAfterFirstCycle, 64) << "KiB of private memory added by 30 more cycles";

  // The library that took the earlier loads' code back judges as a fresh one.
  WriteText(ListKey, HostKey(), OldRecord(":DISABLE"));
  EXPECT_EQ(host.Do("load"), "ok");
  EXPECT_EQ(host.Do("password A gettext password"), "0 UNTOUCHED");
  EXPECT_TRUE(host.Do("hook A 2").ends_with(" 0")) << "a made-up handle that no unhooking takes";
  EXPECT_EQ(host.Do("unload"), "ok");
  EXPECT_EQ(host.Do("password A gettext password"), "6 secret");
}
