// Time left until a deadline on GetTickCount64's clock, as a wait time out: 0 once it has passed, and
// never INFINITE.
#pragma once
#include <windows.h>

#include <algorithm>

namespace injection {

inline DWORD RemainingUntil(ULONGLONG deadline) {
  ULONGLONG now = GetTickCount64();
  return now >= deadline ? 0 : static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, INFINITE - 1));
}

}  // namespace injection
