// Runs code at a Win32 callback boundary: no C++ exception may unwind into the system.
#pragma once
#include <exception>
#include <utility>

namespace winui {

// Shows the standard error box for an exception that reached a callback (see Application).
void ReportException(std::exception_ptr error) noexcept;

template <typename Fn, typename Result>
Result Guarded(Fn&& fn, Result onFailure) noexcept {
  try {
    return std::forward<Fn>(fn)();
  } catch (...) {
    ReportException(std::current_exception());
    return onFailure;
  }
}

template <typename Fn>
void Guarded(Fn&& fn) noexcept {
  try {
    std::forward<Fn>(fn)();
  } catch (...) {
    ReportException(std::current_exception());
  }
}

}  // namespace winui
