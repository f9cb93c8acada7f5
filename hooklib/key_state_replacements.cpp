// GetAsyncKeyState/GetKeyState: judged by the process's own executable. A process not yet judged that
// polls every code from 0x30 to 0x49 is recorded once; a denied process reads every key as up.
#include "hooking.h"
#include "keep_last_error.h"
#include "library_state.h"
#include "live_record_sources.h"
#include "pass_on.h"
#include "replacements.h"

namespace guardlet {

constinit void* GetAsyncKeyStateTrampoline = nullptr;
constinit void* GetKeyStateTrampoline = nullptr;

namespace {

using KeyStateRoutine = SHORT(WINAPI*)(int);

bool AllKeysPolled() {
  for (const auto& polled : PolledKeys) {
    if (!polled) return false;
  }
  return true;
}

Verdict JudgeKeyState(int virtualKey) {
  Verdict verdict = LookupVerdict(OwnProgramKey);
  DecisionState = verdict;
  if (verdict != VerdictNotJudged || virtualKey < FirstPolledKey || virtualKey >= FirstPolledKey + PolledKeyCount) {
    return verdict;
  }
  if (PolledKeys[virtualKey - FirstPolledKey].exchange(true)) return verdict;
  if (AllKeysPolled()) {
    // No module path: recorded under the process's own executable, never under a writer.
    verdict = CheckAndRecord("A:GK:", nullptr, LiveRecordSources()) ? VerdictAllowed : VerdictDenied;
    DecisionState = verdict;
  }
  return verdict;
}

[[gnu::noinline]] bool KeyStateRefused(int virtualKey) {
  hooking::InsideLibrary inside;
  hooking::ReentryGuard guard;
  if (!guard.entered()) return false;  // our own judging reached a replaced routine
  KeepLastError keepLastError;
  try {
    return JudgeKeyState(virtualKey) == VerdictDenied;
  } catch (...) {
    return false;  // out of memory: never disturb the host
  }
}

}  // namespace

// A refusal reads as not pressed and not toggled.
SHORT WINAPI GetAsyncKeyStateCallback(int virtualKey) {
  if (KeyStateRefused(virtualKey)) return 0;
  return PassOn<KeyStateRoutine>(&GetAsyncKeyStateTrampoline, virtualKey);
}

SHORT WINAPI GetKeyStateCallback(int virtualKey) {
  if (KeyStateRefused(virtualKey)) return 0;
  return PassOn<KeyStateRoutine>(&GetKeyStateTrampoline, virtualKey);
}

}  // namespace guardlet
