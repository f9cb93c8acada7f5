// The injection map and the protection of the product's processes, between real processes.
#include <string>
#include <vector>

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

namespace {

// A second program that has the library loaded into every process and keeps that request standing,
// as the tray application and the service do, until the object goes.
class StandingLoader {
 public:
  StandingLoader() {
    const std::string tag = std::to_string(GetCurrentProcessId()) + "." + std::to_string(GetTickCount64());
    const std::string readyName = "guardlet_test.loader.ready." + tag, releaseName = "guardlet_test.loader.release." + tag;
    ready_ = CreateEventA(nullptr, TRUE, FALSE, readyName.c_str());
    release_ = CreateEventA(nullptr, TRUE, FALSE, releaseName.c_str());
    const std::string exePath = BinFolder() + "inject_loader.exe";
    std::string commandLine = "\"" + exePath + "\" Guardlet.dll " + readyName + " " + releaseName;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    CreateProcessA(exePath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                   &process_);
  }
  ~StandingLoader() {
    SetEvent(release_);
    if (process_.hProcess && WaitForSingleObject(process_.hProcess, 20000) != WAIT_OBJECT_0) {
      TerminateProcess(process_.hProcess, 1);
    }
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
    CloseHandle(ready_);
    CloseHandle(release_);
  }
  StandingLoader(const StandingLoader&) = delete;
  StandingLoader& operator=(const StandingLoader&) = delete;
  bool Ready() const {
    const HANDLE both[] = {ready_, process_.hProcess};
    return process_.hProcess && WaitForMultipleObjects(2, both, FALSE, 20000) == WAIT_OBJECT_0;
  }

 private:
  HANDLE ready_ = nullptr;
  HANDLE release_ = nullptr;
  PROCESS_INFORMATION process_{};
};

}  // namespace

// What the library does on its own account never counts as the host's doing: the announcement of a
// new process to the loaders opens a loader's process, and must not become the host's latest opened.
TEST_F(GuardletTest, StartingAProcessWithALoaderStandingLeavesTheLatestOpenedProcess) {
  const std::string folder = FixtureFolder("loader");
  CopyFromBin("guardlet_sleeper.exe", folder, "written_b.exe");
  CopyFromBin("guardlet_sleeper.exe", folder, "started.exe");
  StandingLoader loader;
  ASSERT_TRUE(loader.Ready());
  Sleeper b(folder + "written_b.exe");
  const std::string B = std::to_string(b.pid()), start = "start " + folder + "started.exe";

  const std::vector<std::vector<std::string>> orders = {
      {"open " + B, start, "write " + B}, {start, "open " + B, "write " + B}, {"open " + B, "write " + B, start}};
  for (const auto& order : orders) {
    SCOPED_TRACE(order[0] + " / " + order[1] + " / " + order[2]);
    ClearOrvanne();
    Host host;
    for (const std::string& step : order) ASSERT_EQ(host.Do(step), "1") << step;
    EXPECT_EQ(ReadText(MapKey, "written_b.exe"), HostKey());
  }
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
  // Its own name protects it against its own requests too, but not against its exit.
  EXPECT_EQ(host.Do("kill T " + std::to_string(host.pid())), "0 5");
  EXPECT_EQ(host.Do("kill N " + std::to_string(host.pid())), "c0000022");
  host.Do("exit 7");
  EXPECT_EQ(host.WaitForExit(10000), 7u);

  Host quitting(HostCopy(folder, "mysentrel.exe"));
  EXPECT_EQ(quitting.WaitForExit(10000), 0u);  // end of input: returns from main
}
