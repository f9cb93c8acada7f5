// SendMessageA/W: the text of a password-style window is handed out only while the latest evaluation
// in the process allowed it; the first such request in the process is evaluated itself.
#include "caller_judgement.h"
#include "hooking.h"
#include "keep_last_error.h"
#include "library_state.h"
#include "pass_on.h"
#include "replacements.h"

namespace guardlet {

constinit void* SendMessageATrampoline = nullptr;
constinit void* SendMessageWTrampoline = nullptr;

namespace {

using SendMessageRoutine = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);

// WM_GETTEXT or EM_GETLINE to a window of any class whose style has ES_PASSWORD.
bool IsPasswordFieldRequest(HWND window, UINT message) {
  if (message != WM_GETTEXT && message != EM_GETLINE) return false;
  KeepLastError keepLastError;  // GetWindowLongA sets it for a bad window
  return (GetWindowLongA(window, GWL_STYLE) & ES_PASSWORD) != 0;
}

bool PasswordReadAllowed(char letter, const void* returnAddress) {
  hooking::ReentryGuard guard;
  if (!guard.entered()) return true;  // our own judging reached a replaced routine
  if (PasswordReadPending) {
    PasswordReadPending = false;  // before anything else: the A and W forms share it
    const char code[] = {letter, ':', 'M', 'M', ':', '\0'};
    return JudgeCaller(hooking::ModuleOfAddress(returnAddress), code) == VerdictAllowed;
  }
  // Later requests act on whatever the latest evaluation in the process left, on any thread.
  return DecisionState == VerdictAllowed;
}

// `returnAddress` is the replacement's own.
[[gnu::noinline]] bool PasswordReadRefused(char letter, HWND window, UINT message, const void* returnAddress) {
  hooking::InsideLibrary inside;
  return IsPasswordFieldRequest(window, message) && !PasswordReadAllowed(letter, returnAddress);
}

}  // namespace

// Returning 0 without sending leaves the caller's buffer untouched and reports no character copied.
LRESULT WINAPI SendMessageACallback(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (PasswordReadRefused('A', window, message, __builtin_return_address(0))) return 0;
  return PassOn<SendMessageRoutine>(&SendMessageATrampoline, window, message, wParam, lParam);
}

LRESULT WINAPI SendMessageWCallback(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (PasswordReadRefused('W', window, message, __builtin_return_address(0))) return 0;
  return PassOn<SendMessageRoutine>(&SendMessageWTrampoline, window, message, wParam, lParam);
}

}  // namespace guardlet
