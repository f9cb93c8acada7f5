// The real Bootwise.exe: one window per desktop, a second start brings it forward and ends, and
// message 1033 ends the program.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "machine_fixture.h"

namespace {

// Bootwise.exe is expected in the test executable's own folder.
std::wstring ProgramPath() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  return folder.substr(0, folder.rfind(L'\\') + 1) + L"Bootwise.exe";
}

HANDLE Start() {
  // Quoted so a folder with blanks stays one program path; CreateProcessW needs a writable command
  // buffer, hence data().
  std::wstring command = L"\"" + ProgramPath() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return nullptr;
  // Only the process handle goes back to the caller, who must close it; nullptr when the start
  // failed.
  CloseHandle(process.hThread);
  return process.hProcess;
}

HWND WaitForWindow() {
  // Up to 300 polls 50 ms apart, about 15 seconds, for a window with both the class and the
  // caption.
  for (int i = 0; i < 300; ++i) {
    if (HWND window = FindWindowA("TfrmMain", "Bootwise")) return window;
    Sleep(50);
  }
  return nullptr;
}

DWORD ExitCodeAfter(HANDLE process, DWORD milliseconds) {
  // Stays STILL_ACTIVE when the process has not ended in time, so an expected exit code of 0 fails
  // instead of passing.
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(process, milliseconds) == WAIT_OBJECT_0) GetExitCodeProcess(process, &code);
  return code;
}

int CountWindows(const char* className) {
  int count = 0;
  // Each search continues after the window found last, counting every top-level window of the
  // class.
  for (HWND window = FindWindowExA(nullptr, nullptr, className, nullptr); window;
       window = FindWindowExA(nullptr, window, className, nullptr))
    ++count;
  return count;
}

class SingleStart : public ::testing::Test {
 protected:
  // A prepared machine, so the program starts without showing a box that would block it.
  StartupMachine machine;  // nothing listed that would stop the program with a box
  HANDLE first = nullptr;
  void TearDown() override {
    // A test that fails midway leaves the program running; it is ended here so the next test
    // starts from nothing.
    if (first && WaitForSingleObject(first, 0) == WAIT_TIMEOUT) TerminateProcess(first, 1);
    if (first) CloseHandle(first);
  }
};

TEST_F(SingleStart, SecondStartBringsTheWindowForwardAndMessage1033EndsTheProgram) {
  first = Start();
  ASSERT_TRUE(first);
  HWND window = WaitForWindow();
  ASSERT_TRUE(window);
  // The first instance is not topmost until a second start brings it forward.
  EXPECT_FALSE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);

  HANDLE second = Start();
  ASSERT_TRUE(second);
  // The second start must end on its own with code 0 within 10 seconds, leaving the single window
  // topmost.
  EXPECT_EQ(ExitCodeAfter(second, 10000), 0u);
  CloseHandle(second);
  EXPECT_EQ(CountWindows("TfrmMain"), 1);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);

  PostMessageW(window, 1033, 0, 0);
  // Message 1033 ends the first instance with code 0 and destroys its window.
  EXPECT_EQ(ExitCodeAfter(first, 10000), 0u);
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(SingleStart, AWindowOfTheSameClassWithAnotherCaptionIsNotTakenForIt) {
  // The tray application's question dialog shares the class name but is captioned "Sentrel".
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "TfrmMain";
  // Registered in the test process, so the program sees a foreign window of its class already on
  // the desktop.
  RegisterClassA(&windowClass);
  HWND question = CreateWindowA("TfrmMain", "Sentrel", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(question);

  first = Start();
  HWND window = WaitForWindow();
  ASSERT_TRUE(window) << "the program ended instead of opening its own window";
  // The program must open its own window rather than take the differently captioned one for a
  // running copy.
  EXPECT_NE(window, question);
  PostMessageW(window, 1033, 0, 0);
  EXPECT_EQ(ExitCodeAfter(first, 10000), 0u);
  // Destroyed only at the end, so it is present for the whole start.
  DestroyWindow(question);
}

}  // namespace
