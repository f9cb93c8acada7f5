/*
 * Maps each Win32 timer id to its Timer in a process-wide table, so the single TimerProc can find
 * the object.
 */
#include "timer.h"

#include <map>

#include "guard.h"

namespace winui {
namespace {
std::map<UINT_PTR, Timer*>& Timers() {
  static std::map<UINT_PTR, Timer*> timers;
  return timers;
}
}  // namespace

Timer::Timer(UINT interval, std::function<void()> onTimer) : OnTimer(std::move(onTimer)), interval_(interval) {}

void Timer::SetInterval(UINT interval) {
  interval_ = interval;
  if (Enabled()) {
    // Restarting the timer is how a new interval takes effect while it runs.
    SetEnabled(false);
    SetEnabled(true);
  }
}

void Timer::SetEnabled(bool enabled) {
  if (enabled == Enabled()) return;
  if (enabled) {
    id_ = SetTimer(nullptr, 0, interval_, TimerProc);
    // When SetTimer fails, id_ stays 0 and the timer reads as disabled.
    if (id_) Timers()[id_] = this;
  } else {
    KillTimer(nullptr, id_);
    Timers().erase(id_);
    id_ = 0;
  }
}

void CALLBACK Timer::TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  auto found = Timers().find(id);
  // A timer message that arrives after the timer was killed finds no entry and is ignored.
  if (found == Timers().end()) return;
  Timer* timer = found->second;
  Guarded([&] {
    if (timer->OnTimer) timer->OnTimer();
  });
}

}  // namespace winui
