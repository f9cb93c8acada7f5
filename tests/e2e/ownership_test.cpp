// Who holds the library: the guard service and the tray application each load it into every process;
// the tray application's exit leaves it where the service holds it, the service's stop removes it
// everywhere, and the injection map that the library wrote is cleared at the service's next start. A
// loader ended from outside takes its loads along all the same.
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

// Ends the tray application from outside, with a thread of this process's making that calls ExitProcess
// in it: none of its own exit code runs, its loads are never undone by it.
bool EndTrayFromOutside() {
  HANDLE process = OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION |
                                   PROCESS_VM_WRITE | PROCESS_VM_READ | SYNCHRONIZE,
                               FALSE, tray::ProcessId());
  if (!process) return false;
  auto exitProcess = reinterpret_cast<LPTHREAD_START_ROUTINE>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "ExitProcess")));
  HANDLE thread = CreateRemoteThread(process, nullptr, 0, exitProcess, reinterpret_cast<void*>(9), 0, nullptr);
  if (thread) CloseHandle(thread);
  const bool ended = thread && WaitForSingleObject(process, 10000) == WAIT_OBJECT_0;
  CloseHandle(process);
  // The tray application starts Procsift as its start-up ends; ended while it creates it, it never lets
  // the new process go on (created suspended, to be resumed once it is announced), no other loader
  // stands to do it instead, and that process would keep this test's output open.
  for (DWORD pid : ProcessesNamed("Procsift.exe")) {
    if (HANDLE left = OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
      TerminateProcess(left, 0);
      CloseHandle(left);
    }
  }
  return ended;
}

// Loads still in flight when their loader ends land with nobody to hand them over: the library leaves
// those too, once no loader stands.
TEST_F(E2eOwnership, ATrayApplicationEndedWhileItLoadsLeavesNoLoadBehind) {
  Started earlier(CommandLine(BinFolder() + "e2e_responder.exe"));
  ASSERT_TRUE(WaitFor([] { return FindWindowA("E2eResponder", nullptr) != nullptr; }, 15000));
  for (DWORD delayMs : {0, 100, 300, 600}) {
    SCOPED_TRACE("ended " + std::to_string(delayMs) + " ms after its window came");
    ASSERT_TRUE(tray::Start());
    Sleep(delayMs);
    ASSERT_TRUE(EndTrayFromOutside());
    std::string holders;
    EXPECT_TRUE(NoneHolds(LibraryFile, 5000, holders)) << "held by " << holders;
  }
  EXPECT_TRUE(earlier.Running());
}

TEST_F(E2eOwnership, ATrayApplicationEndedFromOutsideLeavesNoLoadBehindAndTheServicesLoadsStay) {
  Started earlier(CommandLine(BinFolder() + "e2e_responder.exe"));
  ASSERT_TRUE(WaitFor([] { return FindWindowA("E2eResponder", nullptr) != nullptr; }, 15000));

  ASSERT_TRUE(tray::Start());
  // Ended once its loading is done and handed over (the test above ends it while it loads).
  ASSERT_TRUE(WaitFor([] { return HandedOverEverywhere(tray::ProcessId(), LibraryFile); }, 15000));
  ASSERT_TRUE(EndTrayFromOutside());
  const ULONGLONG ended = GetTickCount64();
  std::string holders;
  // Gone within a second; a look at every process takes a good part of one under Wine, a busy machine more.
  EXPECT_TRUE(NoneHolds(LibraryFile, 5000, holders)) << "the service is stopped, but held by " << holders;
  std::printf("library gone from every process %llu ms after the tray application ended\n", GetTickCount64() - ended);

  ASSERT_TRUE(service::Start());
  ASSERT_TRUE(WaitFor([&] { return Holds(earlier.pid(), LibraryFile); }, 15000));
  ASSERT_TRUE(tray::Start());
  const DWORD trayPid = tray::ProcessId();
  ASSERT_TRUE(WaitFor([&] { return HandedOverEverywhere(trayPid, LibraryFile); }, 15000));
  std::set<DWORD> holding = ProcessesHolding(LibraryFile);
  ASSERT_TRUE(EndTrayFromOutside());
  holding.erase(trayPid);
  Sleep(1500);  // time for a wrong leave to happen
  for (DWORD pid : holding) {
    if (Alive(pid)) {
      EXPECT_TRUE(Holds(pid, LibraryFile)) << "process " << pid << " lost the service's load";
    }
  }
  ASSERT_TRUE(service::Stop());
  EXPECT_TRUE(NoneHolds(LibraryFile, 15000, holders)) << "unloaded everywhere, but held by " << holders;
  EXPECT_TRUE(earlier.Running());
}

}  // namespace
}  // namespace e2e
