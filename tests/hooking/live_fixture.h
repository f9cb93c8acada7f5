// Shared pieces of the live tests: a window that answers messages, a process to end, and removal of
// every hook when a test ends (each test runs in a process of its own).
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include "hooking.h"

namespace hooking_test {

// WM_APP answers wParam + lParam; WM_GETTEXT copies "secret".
inline LRESULT CALLBACK AnswerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) return static_cast<LRESULT>(wParam + lParam);
  return DefWindowProcW(window, message, wParam, lParam);
}

inline HWND CreateAnswerWindow() {
  static const ATOM kClass = [] {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = AnswerProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"HookingTestAnswer";
    return RegisterClassW(&windowClass);
  }();
  return CreateWindowExW(0, reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(kClass)), L"secret", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

// A running helper process that waits to be ended.
struct Child {
  PROCESS_INFORMATION info = {};
  Child() {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    wchar_t command[] = L"hooking_test_child.exe";
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) info = {};
  }
  ~Child() {
    if (info.hProcess == nullptr) return;
    TerminateProcess(info.hProcess, 0);
    WaitForSingleObject(info.hProcess, 5000);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
  }
  bool Running() const { return WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT; }
};

class LiveHooks : public ::testing::Test {
 protected:
  void TearDown() override { hooking::UnhookAll(); }
};

}  // namespace hooking_test
