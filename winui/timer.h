// A timer of the main thread: OnTimer runs every Interval milliseconds while Enabled, also inside
// modal loops and message boxes.
#pragma once
#include <windows.h>

#include <functional>

namespace winui {

class Timer {
 public:
  explicit Timer(UINT interval = 1000, std::function<void()> onTimer = {});
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  ~Timer() { SetEnabled(false); }

  UINT Interval() const { return interval_; }
  void SetInterval(UINT interval);
  bool Enabled() const { return id_ != 0; }
  void SetEnabled(bool enabled);

  std::function<void()> OnTimer;

 private:
  static void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD);
  UINT interval_;
  UINT_PTR id_ = 0;
};

}  // namespace winui
