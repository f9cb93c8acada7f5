// e2e_keylogger.exe [WAIT-MS]: the project's own stand-in for a keyboard logger (it logs nothing). It
// asks for a low-level keyboard hook with SetWindowsHookExA, injects one key press of its own to learn
// whether a hook really exists, removes the hook and prints one line:
//   guardlet=<1 when Guardlet.dll was in this process> handle=<decimal> saw=<1 when the hook saw the key>
//   unhooked=<1 when UnhookWindowsHookEx accepted the handle>
// WAIT-MS: how long to wait first for the library, which reaches processes shortly after they start.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr WORD ProbeKey = VK_F24;  // no program reacts to it
bool g_sawProbe = false;

LRESULT CALLBACK LowLevelKeyboard(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam)->vkCode == ProbeKey) g_sawProbe = true;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

bool WaitForLibrary(DWORD waitMs) {
  for (DWORD start = GetTickCount(); !GetModuleHandleA("Guardlet.dll"); Sleep(20))
    if (GetTickCount() - start >= waitMs) return false;
  return true;
}

// Presses and releases the probe key, handling messages (the hook is called through them) for a while.
void PressProbeKey() {
  INPUT keys[2] = {};
  keys[0].type = keys[1].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = keys[1].ki.wVk = ProbeKey;
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, keys, sizeof(INPUT));
  for (DWORD start = GetTickCount(); !g_sawProbe && GetTickCount() - start < 1500;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool guarded = WaitForLibrary(argc > 1 ? strtoul(argv[1], nullptr, 10) : 0);
  HHOOK hook = SetWindowsHookExA(WH_KEYBOARD_LL, LowLevelKeyboard, GetModuleHandleA(nullptr), 0);
  if (hook) PressProbeKey();
  const bool unhooked = hook && UnhookWindowsHookEx(hook);
  printf("guardlet=%d handle=%llu saw=%d unhooked=%d\n", guarded ? 1 : 0,
         static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hook)), g_sawProbe ? 1 : 0, unhooked ? 1 : 0);
  return 0;
}
