// 32-bit (WOW64) programs under the 64-bit installation: with the service running they hold the 32-bit
// library, their judged calls are recorded in the same list as a 64-bit program's and refused once
// denied, they cannot end the product's processes, children of the other bitness have the library
// before their main, and when the tray application and then the service stop, no process of either
// bitness keeps it.
#include <cstdio>

#include "e2e_fixture.h"

namespace e2e {
namespace {

class E2eWow64 : public ProductTest {
 protected:
  void SetUp() override {
    if (!Runs32BitPrograms()) GTEST_SKIP() << "32-bit programs do not run on this system: not tested";
    ProductTest::SetUp();
  }
};

constexpr char Tools32Folder[] = "C:\\Tools32";
constexpr char LoaderFile[] = "SentrelLoader32.exe";

std::string Bin32Folder() { return BinFolder() + "x86\\"; }

std::string StatusOf(const std::string& record) { return record.substr(record.rfind(':') + 1); }

// What a program printed, with its line ends as "\n" alone.
std::string Printed(const Outcome& outcome) {
  std::string text = outcome.output;
  std::erase(text, '\r');
  return text;
}

// The stored record with its status replaced, as the list window's Disable does.
void Deny(const std::string& key) {
  const std::string record = ReadBytes(ListKey, key).value_or("").c_str();
  ASSERT_FALSE(record.empty()) << key;
  WriteBytes(ListKey, key, record.substr(0, record.rfind(':') + 1) + "DISABLE" + std::string(1, '\0'));
}

TEST_F(E2eWow64, ThirtyTwoBitProgramsAreRecordedInTheSameListAndRefusedOnceDenied) {
  const std::string keylogger = CopyProgram("x86\\e2e_keylogger.exe", Tools32Folder);
  const std::string scanner = CopyProgram("x86\\e2e_keyscanner.exe", Tools32Folder);
  ASSERT_TRUE(service::Start());

  Outcome hooked = RunToEnd(CommandLine(keylogger, "15000"));
  EXPECT_NE(hooked.output.find("guardlet=1 "), std::string::npos) << hooked.output;
  EXPECT_NE(hooked.output.find(" saw=1 unhooked=1"), std::string::npos) << "a real hook: " << hooked.output;
  Outcome scanned = RunToEnd(CommandLine(scanner, "15000"));
  EXPECT_NE(scanned.output.find("guardlet=1 a=ff8"), std::string::npos) << "A reads as pressed: " << scanned.output;
  // In the list that everyone reads, not in the 32-bit view of the registry.
  const auto hookRecord = ReadBytes(ListKey, Lower(keylogger));
  const auto scanRecord = ReadBytes(ListKey, Lower(scanner));
  ASSERT_TRUE(hookRecord && scanRecord) << "no records under " << Lower(keylogger) << " and " << Lower(scanner);
  EXPECT_TRUE(WellFormedRecord(*hookRecord));
  EXPECT_EQ(hookRecord->substr(0, 5), "A:LL:");
  EXPECT_EQ(StatusOf(hookRecord->c_str()), "ENABLE");
  EXPECT_TRUE(WellFormedRecord(*scanRecord));
  EXPECT_EQ(scanRecord->substr(0, 5), "A:GK:");

  Deny(Lower(keylogger));
  Deny(Lower(scanner));
  hooked = RunToEnd(CommandLine(keylogger, "15000"));
  unsigned long long handle = 0;
  int guarded = 0, saw = -1;
  sscanf(hooked.output.c_str(), "guardlet=%d handle=%llu saw=%d", &guarded, &handle, &saw);
  EXPECT_EQ(guarded, 1) << hooked.output;
  EXPECT_GE(handle, 1u) << "a made-up handle: " << hooked.output;
  EXPECT_LE(handle, 10000u) << hooked.output;
  EXPECT_EQ(saw, 0) << "no hook exists: " << hooked.output;
  scanned = RunToEnd(CommandLine(scanner, "15000"));
  EXPECT_NE(scanned.output.find("guardlet=1 a=0000"), std::string::npos) << "every key up: " << scanned.output;

  // Self-protection holds in 32-bit processes too.
  const DWORD servicePid = service::ProcessId();
  const Outcome tried = RunToEnd(CommandLine(Bin32Folder() + "e2e_terminator.exe", "15000 SentrelService.exe"));
  EXPECT_NE(tried.output.find("guardlet=1"), std::string::npos) << tried.output;
  EXPECT_NE(tried.output.find("SentrelService.exe " + std::to_string(servicePid) + " terminate=0 error=5"),
            std::string::npos)
      << tried.output;
  EXPECT_TRUE(Alive(servicePid));
  ASSERT_TRUE(service::Stop());
}

TEST_F(E2eWow64, ChildrenOfTheOtherBitnessHaveTheLibraryBeforeMain) {
  ASSERT_TRUE(service::Start());
  // This test process holds the library by now, so both parents have it from their start as well.
  ASSERT_TRUE(WaitFor([] { return GetModuleHandleA(LibraryFile) != nullptr; }, 15000));
  const std::string spawner64 = BinFolder() + "e2e_spawner.exe", spawner32 = Bin32Folder() + "e2e_spawner.exe";
  for (int round = 0; round < 3; ++round) {
    const Outcome down = RunToEnd(CommandLine(spawner64, CommandLine(spawner32)));
    EXPECT_EQ(Printed(down), "bits=64 at_main=1\nbits=32 at_main=1\n") << "a 32-bit child of a 64-bit parent";
    const Outcome up = RunToEnd(CommandLine(spawner32, CommandLine(spawner64)));
    EXPECT_EQ(Printed(up), "bits=32 at_main=1\nbits=64 at_main=1\n") << "a 64-bit child of a 32-bit parent";
  }
  ASSERT_TRUE(service::Stop());
}

TEST_F(E2eWow64, AfterTheTrayApplicationAndThenTheServiceStopNoProcessOfEitherBitnessHoldsTheLibrary) {
  Started earlier32(CommandLine(Bin32Folder() + "e2e_responder.exe"));
  ASSERT_TRUE(WaitFor([] { return FindWindowA("E2eResponder", nullptr) != nullptr; }, 15000));
  ASSERT_TRUE(service::Start());
  EXPECT_TRUE(WaitFor([&] { return Holds(earlier32.pid(), LibraryFile); }, 15000)) << "a 32-bit process that ran before";
  EXPECT_EQ(ProcessesNamed(LoaderFile).size(), 1u) << "the service's 32-bit loader";

  ASSERT_TRUE(tray::Start());
  EXPECT_TRUE(WaitFor([] { return ProcessesNamed(LoaderFile).size() == 2; }, 15000)) << "and the tray application's";
  ASSERT_TRUE(tray::Exit());
  EXPECT_TRUE(WaitFor([] { return ProcessesNamed(LoaderFile).size() == 1; }, 15000)) << "the tray's loader ended";
  Sleep(1000);  // time for a wrong unload to reach the other processes
  EXPECT_TRUE(Holds(earlier32.pid(), LibraryFile)) << "the service's load stays";
  const Outcome later = RunToEnd(CommandLine(Bin32Folder() + "e2e_spawner.exe"));
  EXPECT_EQ(Printed(later), "bits=32 at_main=1\n") << "and 32-bit processes started now get it";

  ASSERT_TRUE(service::Stop());
  std::string holders;
  EXPECT_TRUE(NoneHolds(LibraryFile, 15000, holders)) << "unloaded everywhere, but held by " << holders;
  EXPECT_TRUE(ProcessesNamed(LoaderFile).empty());
  EXPECT_TRUE(earlier32.Running());
  EXPECT_EQ(earlier32.Close(10000), 0u);
}

}  // namespace
}  // namespace e2e
