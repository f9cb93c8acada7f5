// Answers the next message box of this process from a helper thread, as a user would: it waits for the
// box, records its caption and text, and presses one of its buttons.
#pragma once
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

class MessageBoxDriver {
 public:
  // button: IDYES, IDNO, IDOK...
  explicit MessageBoxDriver(int button) : button_(button), thread_([this] { Run(); }) {}
  ~MessageBoxDriver() {
    stop_ = true;
    thread_.join();
  }
  // Waits for the helper to finish; true when it answered a box.
  bool Answered() {
    for (int i = 0; i < 500 && !answered_; ++i) Sleep(10);
    return answered_;
  }
  std::string caption, text;

 private:
  static BOOL CALLBACK FindBox(HWND window, LPARAM param) {
    char className[32] = {};
    GetClassNameA(window, className, sizeof className);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == GetCurrentProcessId() && std::string(className) == "#32770" && IsWindowVisible(window)) {
      *reinterpret_cast<HWND*>(param) = window;
      return FALSE;
    }
    return TRUE;
  }
  void Run() {
    for (int i = 0; i < 1000 && !stop_; ++i) {
      HWND box = nullptr;
      EnumWindows(FindBox, reinterpret_cast<LPARAM>(&box));
      if (box) {
        char buffer[1024] = {};
        GetWindowTextA(box, buffer, sizeof buffer);
        caption = buffer;
        // The text is the box's static control (id 0xFFFF).
        GetDlgItemTextA(box, 0xFFFF, buffer, sizeof buffer);
        text = buffer;
        answered_ = true;
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(button_, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button_)));
        return;
      }
      Sleep(10);
    }
  }
  int button_;
  std::atomic<bool> stop_{false}, answered_{false};
  std::thread thread_;
};
