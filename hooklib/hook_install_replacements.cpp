// SetWindowsHookExA/W: keyboard, low-level keyboard and get-message hooks are judged by the calling
// module; a denied module gets a made-up handle and no hook.
#include <cstdint>

#include "caller_judgement.h"
#include "hooking.h"
#include "library_state.h"
#include "pass_on.h"
#include "replacements.h"

namespace guardlet {

constinit void* SetWindowsHookExATrampoline = nullptr;
constinit void* SetWindowsHookExWTrampoline = nullptr;

namespace {

using SetWindowsHookExRoutine = HHOOK(WINAPI*)(int, HOOKPROC, HINSTANCE, DWORD);

// The two letters of a judged hook type's detection code; null for every other type.
const char* LettersOfHookType(int hookType) {
  switch (hookType) {
    case WH_KEYBOARD_LL: return "LL";
    case WH_KEYBOARD: return "HH";
    case WH_GETMESSAGE: return "GG";
    default: return nullptr;
  }
}

// A judged hook type from a module that is not allowed. Keeps the last-error value.
// `returnAddress` is the replacement's own: the caller's module is looked up here, inside the library.
[[gnu::noinline]] bool HookInstallRefused(char letter, const void* returnAddress, int hookType) {
  const char* typeLetters = LettersOfHookType(hookType);
  if (typeLetters == nullptr) return false;
  hooking::InsideLibrary inside;
  hooking::ReentryGuard guard;
  if (!guard.entered()) return false;  // our own judging reached a replaced routine
  const char code[] = {letter, ':', typeLetters[0], typeLetters[1], ':', '\0'};
  return JudgeCaller(hooking::ModuleOfAddress(returnAddress), code) != VerdictAllowed;
}

// Looks like a hook handle to the caller; no hook exists and no last-error value is set.
HHOOK FakeHookHandle() { return reinterpret_cast<HHOOK>(static_cast<uintptr_t>(DrawFakeHookHandle())); }

}  // namespace

// Each replacement reads its own return address itself.
HHOOK WINAPI SetWindowsHookExACallback(int hookType, HOOKPROC procedure, HINSTANCE module, DWORD threadId) {
  if (HookInstallRefused('A', __builtin_return_address(0), hookType)) return FakeHookHandle();
  return PassOn<SetWindowsHookExRoutine>(&SetWindowsHookExATrampoline, hookType, procedure, module, threadId);
}

HHOOK WINAPI SetWindowsHookExWCallback(int hookType, HOOKPROC procedure, HINSTANCE module, DWORD threadId) {
  if (HookInstallRefused('W', __builtin_return_address(0), hookType)) return FakeHookHandle();
  return PassOn<SetWindowsHookExRoutine>(&SetWindowsHookExWTrampoline, hookType, procedure, module, threadId);
}

}  // namespace guardlet
