// Passing a replaced call on to the routine's own code.
#pragma once
#include "hooking.h"

namespace guardlet {

// Puts the replacement back if something removed it (keeping the last-error value), then continues in
// the routine's own code as the replacement's last act, a tail call: the routine returns straight to
// its caller with its result unchanged. No frame of the library stays on the stack while the routine
// runs, so a window procedure reached through SendMessage may even unload the library.
template <typename Routine, typename... Args>
[[gnu::always_inline]] inline auto PassOn(void** slot, Args... args) {
  Routine routine;
  {
    hooking::InsideLibrary inside;
    hooking::ReapplyHook(slot);
    routine = reinterpret_cast<Routine>(*slot);
  }
  return routine(args...);
}

// For replacements that need the routine's result: calls the routine, lets `after` look at the result,
// then puts the replacement back if something removed it. The last-error value the routine left stays.
// The whole call counts as inside the library: its frame stays on the stack while the routine runs.
template <typename Routine, typename After, typename... Args>
auto CallThrough(void** slot, After after, Args... args) {
  hooking::InsideLibrary inside;
  const auto result = reinterpret_cast<Routine>(*slot)(args...);
  after(result);
  hooking::ReapplyHook(slot);
  return result;
}

}  // namespace guardlet
