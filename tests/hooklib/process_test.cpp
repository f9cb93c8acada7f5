// The injection map and the protection of the product's processes, between real processes.
#include "guardlet_records_expect.h"

using namespace guardlet_test;

TEST_F(GuardletTest, OnlyASuccessfulWriteIntoTheLatestOpenedProcessIsMapped) {
  const std::string folder = FixtureFolder("map");
  CopyFromBin("guardlet_sleeper.exe", folder, "injected_a.exe");
  CopyFromBin("guardlet_sleeper.exe", folder, "Injected_B.exe");
  Sleeper a(folder + "injected_a.exe"), b(folder + "Injected_B.exe");
  const std::string A = std::to_string(a.pid()), B = std::to_string(b.pid());

  {
    Host host;
    ASSERT_EQ(host.Do("open " + A), "1");
    ASSERT_EQ(host.Do("open " + B), "1");
    EXPECT_EQ(host.Do("write " + A), "1");  // A is not the latest opened process
    EXPECT_EQ(host.Do("writebad " + B), "0");
    EXPECT_FALSE(ReadBytes(MapKey, "injected_a.exe"));
    EXPECT_FALSE(ReadBytes(MapKey, "injected_b.exe"));

    EXPECT_EQ(host.Do("write " + B), "1");
    const auto entry = ReadBytes(MapKey, "injected_b.exe");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->size(), 261u);
    EXPECT_EQ(std::string(entry->c_str()), HostKey());
  }

  // A writer whose path holds the product's name is never mapped.
  ClearOrvanne();
  Host productWriter(HostCopy(folder + "Sentrel\\", "writer.exe"));
  ASSERT_EQ(productWriter.Do("open " + A), "1");
  EXPECT_EQ(productWriter.Do("write " + A), "1");
  EXPECT_FALSE(ReadBytes(MapKey, "injected_a.exe"));
}

TEST_F(GuardletTest, CallsFromAWrittenExecutableAreJudgedUnderTheWriter) {
  const std::string folder = FixtureFolder("target");
  CopyFromBin("guardlet_sleeper.exe", folder, "target.exe");
  {
    Sleeper target(folder + "target.exe");
    Host writer;
    ASSERT_EQ(writer.Do("open " + std::to_string(target.pid())), "1");
    ASSERT_EQ(writer.Do("write " + std::to_string(target.pid())), "1");
  }
  ASSERT_EQ(ReadText(MapKey, "target.exe"), HostKey());

  // A process of that executable name: its own code counts as the writer, its DLLs and its key scans
  // count as themselves.
  const std::string targetHost = HostCopy(folder + "run\\", "Target.exe");
  Host host(targetHost);
  EXPECT_TRUE(host.Do("hook A 13").ends_with(" 1"));
  ExpectRecord(HostKey(), "A:LL:", ":ENABLE");
  EXPECT_FALSE(ReadText(ListKey, Lower(targetHost)));

  EXPECT_TRUE(host.Do("hook W 2 dll").ends_with(" 1"));
  ExpectRecord(Lower(folder + "run\\guardlet_caller.dll"), "W:HH:", ":ENABLE");

  host.Do("keys K 0 255");
  ExpectRecord(Lower(targetHost), "A:GK:", ":ENABLE");

  // Once the writer is denied, the target's own hook installations are refused.
  WriteText(ListKey, HostKey(), OldRecord(":DISABLE"));
  DeleteValue(ListKey, Lower(targetHost));
  EXPECT_TRUE(host.Do("hook A 13").ends_with(" 0"));
  ExpectRecord(HostKey(), "A:LL:", ":DISABLE");
}

TEST_F(GuardletTest, ProductProcessesCannotBeEnded) {
  struct Target {
    const char* name;
    bool isProtected;
  };
  const Target targets[] = {
      {"sentrel.exe", true},         {"SentrelService.exe", true}, {"mysentrel.exe", true},
      {"SentrelLoader32.exe", true}, {"victim.exe", false}};
  const std::string folder = FixtureFolder("protect");
  Host host;
  for (const Target& target : targets) {
    CopyFromBin("guardlet_sleeper.exe", folder, target.name);
    for (const char* routine : {"T", "N"}) {
      SCOPED_TRACE(std::string(target.name) + " through " + routine);
      Sleeper sleeper(folder + target.name);
      const std::string answer = host.Do(std::string("kill ") + routine + " " + std::to_string(sleeper.pid()));
      if (target.isProtected) {
        EXPECT_EQ(answer, *routine == 'T' ? "0 5" : "c0000022");
        EXPECT_FALSE(sleeper.EndsWithin(200));
      } else {
        EXPECT_EQ(answer.substr(0, 1), *routine == 'T' ? "1" : "0");
        EXPECT_TRUE(sleeper.EndsWithin(5000));
      }
    }
  }
}

TEST_F(GuardletTest, ProtectedHostStillExitsWithItsCode) {
  const std::string folder = FixtureFolder("exit");
  Host host(HostCopy(folder, "mysentrel.exe"));
  host.Do("exit 7");
  EXPECT_EQ(host.WaitForExit(10000), 7u);

  Host quitting(HostCopy(folder, "mysentrel.exe"));
  EXPECT_EQ(quitting.WaitForExit(10000), 0u);  // end of input: returns from main
}
