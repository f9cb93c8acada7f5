// Who holds the library: the guard service and the tray application each load it into every process;
// the tray application's exit leaves it where the service holds it, the service's stop removes it
// everywhere, and the injection map that the library wrote is cleared at the service's next start.
#include "e2e_fixture.h"

namespace e2e {
namespace {

using E2eOwnership = ProductTest;

// This test process writes into another one, as an injecting program would: the library in this
// process maps the target's executable name to this program's path.
bool WriteInto(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION, FALSE, pid);
  if (!process) return false;
  void* page = VirtualAllocEx(process, nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  const char data[] = "written";
  SIZE_T written = 0;
  const bool ok = page && WriteProcessMemory(process, page, data, sizeof data, &written);
  CloseHandle(process);
  return ok;
}

TEST_F(E2eOwnership, TrayExitLeavesTheServicesLoadsAndTheServiceStopRemovesThemEverywhere) {
  Started earlier(CommandLine(BinFolder() + "e2e_responder.exe"));
  ASSERT_TRUE(WaitFor([] { return FindWindowA("E2eResponder", nullptr) != nullptr; }, 15000));

  ASSERT_TRUE(service::Start());
  const DWORD servicePid = service::ProcessId();
  EXPECT_TRUE(WaitFor([&] { return Holds(earlier.pid(), LibraryFile); }, 15000)) << "a process that ran before";
  EXPECT_TRUE(Holds(servicePid, LibraryFile)) << "the service's own process";
  EXPECT_TRUE(WaitFor([] { return GetModuleHandleA(LibraryFile) != nullptr; }, 15000)) << "this test process";

  ASSERT_TRUE(tray::Start());
  const DWORD trayPid = tray::ProcessId();
  EXPECT_TRUE(WaitFor([&] { return Holds(trayPid, LibraryFile); }, 15000)) << "the tray application's own process";
  std::set<DWORD> holding = ProcessesHolding(LibraryFile);
  EXPECT_GE(holding.size(), 4u) << "service, tray application, responder and this process at least";

  ASSERT_TRUE(WriteInto(earlier.pid()));
  const auto mapped = ReadBytes(MapKey, "e2e_responder.exe");
  ASSERT_TRUE(mapped) << "the library mapped the written process to the writer";
  EXPECT_EQ(mapped->size(), 261u);
  EXPECT_EQ(std::string(mapped->c_str()), Lower(BinFolder() + "e2e_ownership_test.exe"));

  ASSERT_TRUE(tray::Exit());
  holding.erase(trayPid);
  Sleep(1000);  // time for a wrong unload to reach the other processes
  for (DWORD pid : holding) {
    if (Alive(pid)) {
      EXPECT_TRUE(Holds(pid, LibraryFile)) << "process " << pid << " lost the service's load";
    }
  }

  ASSERT_TRUE(service::Stop());
  std::string holders;
  EXPECT_TRUE(NoneHolds(LibraryFile, 15000, holders)) << "unloaded everywhere, but held by " << holders;
  EXPECT_TRUE(earlier.Running());
  EXPECT_TRUE(KeyExists(MapKey)) << "nothing but the service's start removes the map";

  ASSERT_TRUE(service::Start());
  EXPECT_FALSE(KeyExists(MapKey)) << "cleared at the next start";
  EXPECT_TRUE(WaitFor([&] { return Holds(earlier.pid(), LibraryFile); }, 15000)) << "and loaded again";
  ASSERT_TRUE(service::Stop());
  EXPECT_EQ(earlier.Close(10000), 0u);
}

}  // namespace
}  // namespace e2e
