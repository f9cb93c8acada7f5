// Answering message boxes from a helper thread, as a user would: the null display driver has no user,
// and the thread that shows a box sits in its modal loop.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace message_box {

struct Search {
  DWORD processId;
  HWND found = nullptr;
};

inline BOOL CALLBACK MatchBox(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  char className[32] = {};
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  GetClassNameA(hwnd, className, sizeof className);
  if (pid != search->processId || std::string(className) != "#32770" || !IsWindowVisible(hwnd)) return TRUE;
  search->found = hwnd;
  return FALSE;
}

// A visible message box of the process; null when none shows.
inline HWND FindVisible(DWORD processId = GetCurrentProcessId()) {
  Search search{processId};
  EnumWindows(MatchBox, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The box's caption and its text (the static control with id 0xFFFF).
inline void Read(HWND box, std::string& caption, std::string& text) {
  char buffer[1024] = {};
  GetWindowTextA(box, buffer, sizeof buffer);
  caption = buffer;
  buffer[0] = 0;
  GetDlgItemTextA(box, 0xFFFF, buffer, sizeof buffer);
  text = buffer;
}

}  // namespace message_box

// Presses OK on the next message box of a process (this one by default) once it is fully made, and
// remembers its text.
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
      if (HWND box = message_box::FindVisible(processId_)) {
        std::string boxCaption, boxText;
        message_box::Read(box, boxCaption, boxText);
        if (!boxText.empty()) {  // else still being made
          Sleep(100);  // let the box finish setting itself up before reading it again
          message_box::Read(box, caption, text);
          PostMessageA(box, WM_COMMAND, IDOK, 0);
          // Closed only once the box is gone, so that the next closer never takes this box for its own.
          for (int i = 1; i <= 250 && IsWindow(box); ++i) {
            Sleep(20);
            if (i % 25 == 0) PostMessageA(box, WM_COMMAND, IDOK, 0);
          }
          closed_ = true;
          return;
        }
      }
      Sleep(20);
    }
  }
  DWORD processId_;
  std::atomic<bool> stop_{false}, closed_{false};
  std::thread worker_;
};

// Answers every message box of this process for its lifetime: remembers each box's caption and text,
// runs `onBox` while the box is open, presses OK and waits for the box to go.
class MessageBoxAnswerer {
 public:
  explicit MessageBoxAnswerer(std::function<void()> onBox = {}) : onBox_(std::move(onBox)) {
    worker_ = std::thread([this] { Run(); });
  }
  ~MessageBoxAnswerer() {
    stop_ = true;
    worker_.join();
  }
  int Count() const { return count_; }
  std::string caption, text;

 private:
  void Run() {
    while (!stop_) {
      if (HWND box = message_box::FindVisible()) {
        message_box::Read(box, caption, text);
        if (onBox_) onBox_();
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        ++count_;
        while (IsWindow(box)) Sleep(10);
      }
      Sleep(20);
    }
  }
  std::function<void()> onBox_;
  std::atomic<bool> stop_{false};
  std::atomic<int> count_{0};
  std::thread worker_;
};

// Answers the next message box of this process with one of its buttons, and remembers its text.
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
  void Run() {
    for (int i = 0; i < 1000 && !stop_; ++i) {
      if (HWND box = message_box::FindVisible()) {
        message_box::Read(box, caption, text);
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
