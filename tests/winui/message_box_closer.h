// Presses OK on the next message box of this process that shows up, and remembers its text: the null
// display driver has no user to do it.
#pragma once
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

class MessageBoxCloser {
 public:
  explicit MessageBoxCloser(DWORD processId = GetCurrentProcessId()) : processId_(processId) {
    worker_ = std::thread([this] { Run(); });
  }
  ~MessageBoxCloser() {
    stop_ = true;
    worker_.join();
  }
  // Waits up to timeoutMs for a box to have been closed; its caption and text.
  bool Wait(DWORD timeoutMs) {
    for (DWORD waited = 0; waited < timeoutMs && !closed_; waited += 20) Sleep(20);
    return closed_;
  }
  std::string caption, text;

 private:
  void Run() {
    while (!stop_ && !closed_) {
      EnumWindows(CloseIfMessageBox, reinterpret_cast<LPARAM>(this));
      Sleep(20);
    }
  }
  static BOOL CALLBACK CloseIfMessageBox(HWND hwnd, LPARAM param) {
    auto* self = reinterpret_cast<MessageBoxCloser*>(param);
    char className[32] = {};
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    GetClassNameA(hwnd, className, sizeof className);
    if (pid != self->processId_ || std::string(className) != "#32770") return TRUE;
    char caption[1024] = {}, text[1024] = {};
    GetWindowTextA(hwnd, caption, sizeof caption);
    GetDlgItemTextA(hwnd, 0xFFFF, text, sizeof text);
    if (!text[0] || !IsWindowVisible(hwnd)) return TRUE;  // still being made
    Sleep(100);  // let the box finish setting itself up before reading it again
    GetWindowTextA(hwnd, caption, sizeof caption);
    GetDlgItemTextA(hwnd, 0xFFFF, text, sizeof text);
    self->caption = caption;
    self->text = text;
    PostMessageA(hwnd, WM_COMMAND, IDOK, 0);
    self->closed_ = true;
    return FALSE;
  }
  DWORD processId_;
  std::atomic<bool> stop_{false}, closed_{false};
  std::thread worker_;
};
