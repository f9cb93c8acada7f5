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

// Waits until the box's thread takes messages again, that is until the box is made and runs its modal
// loop: a message sent to it returns only then. False when the box went away or `stop` was set.
inline bool WaitUntilServing(HWND box, const std::atomic<bool>& stop) {
  DWORD_PTR ignored = 0;
  while (!stop && IsWindow(box)) {
    if (SendMessageTimeoutA(box, WM_NULL, 0, 0, SMTO_NORMAL, 100, &ignored)) return true;
  }
  return false;
}

// Presses the button until the box is gone (or `stop` is set): a press is not lost on a busy box, but
// the box itself must go before the next box is looked for.
inline void PressUntilGone(HWND box, int button, const std::atomic<bool>& stop) {
  const auto press = [&] {
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
  };
  for (int waited = 0; !stop && IsWindow(box); waited += 20) {
    if (waited % 500 == 0) press();
    Sleep(20);
  }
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
        if (message_box::WaitUntilServing(box, stop_)) {
          message_box::Read(box, caption, text);
          // Closed only once the box is gone, so that the next closer never takes this box for its own.
          message_box::PressUntilGone(box, IDOK, stop_);
          closed_ = !IsWindow(box);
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
      HWND box = message_box::FindVisible();
      if (box && message_box::WaitUntilServing(box, stop_)) {
        message_box::Read(box, caption, text);
        if (onBox_) onBox_();
        ++count_;
        message_box::PressUntilGone(box, IDOK, stop_);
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
      HWND box = message_box::FindVisible();
      if (box && message_box::WaitUntilServing(box, stop_)) {
        message_box::Read(box, caption, text);
        answered_ = true;
        message_box::PressUntilGone(box, button_, stop_);
        return;
      }
      Sleep(10);
    }
  }
  int button_;
  std::atomic<bool> stop_{false}, answered_{false};
  std::thread thread_;
};
