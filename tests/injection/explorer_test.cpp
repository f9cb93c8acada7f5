// Wine's desktop process: it gets the library through one of its own threads and keeps the desktop open.
#include <gtest/gtest.h>

#include <string>

#include "injection.h"
#include "library_path.h"
#include "process_list.h"

using namespace injection;

namespace {

constexpr char Probe[] = "inject_probe.dll";

DWORD DesktopProcess() {
  for (const ListedProcess& listed : ListProcesses()) {
    if (LowerPath(listed.exeName) == L"explorer.exe") return listed.id;
  }
  return 0;
}

TEST(WineDesktop, TakesTheLibraryAndStaysOpen) {
  // A window of ours makes Wine start its desktop process.
  HWND window = CreateWindowExW(0, L"STATIC", L"explorer_test", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_TRUE(window);
  DWORD desktop = 0;
  for (int waited = 0; !desktop && waited < 5000; waited += 50) {
    desktop = DesktopProcess();
    if (!desktop) Sleep(50);
  }
  ASSERT_NE(desktop, 0u);
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, desktop);
  ASSERT_TRUE(process);
  std::wstring path = LowerPath(LibraryBesideProgram(Probe));

  ASSERT_TRUE(InjectLibrary(INJECT_OWNER_ALL, Probe, INJECT_TIMEOUT_MS));
  EXPECT_TRUE(InspectModules(desktop, path).library);
  ASSERT_TRUE(UnInjectLibrary(INJECT_OWNER_ALL, Probe, INJECT_TIMEOUT_MS));
  bool released = false;
  for (int waited = 0; !released && waited < 2000; waited += 20) {
    released = !InspectModules(desktop, path).library;
    if (!released) Sleep(20);
  }
  EXPECT_TRUE(released);
  EXPECT_EQ(WaitForSingleObject(process, 2500), WAIT_TIMEOUT) << "the desktop stays open";
  CloseHandle(process);
  DestroyWindow(window);
}

}  // namespace
