// e2e_keyscanner.exe [WAIT-MS]: the project's own stand-in for a program that polls key states (it logs
// nothing). It marks the A key pressed in its own keyboard state, reads every key code with GetKeyState
// once, and prints one line:
//   guardlet=<1 when Guardlet.dll was in this process> a=<GetKeyState of A after the scan, 4 hex digits>
// Allowed, A reads as pressed (ff80 or ff81); refused, every key reads as up (0000).
// WAIT-MS: how long to wait first for the library, which reaches processes shortly after they start.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const DWORD waitMs = argc > 1 ? strtoul(argv[1], nullptr, 10) : 0;
  bool guarded = GetModuleHandleA("Guardlet.dll") != nullptr;
  for (DWORD start = GetTickCount(); !guarded && GetTickCount() - start < waitMs; Sleep(20))
    guarded = GetModuleHandleA("Guardlet.dll") != nullptr;
  BYTE keys[256] = {};
  keys['A'] = 0x80;
  SetKeyboardState(keys);
  for (int code = 0; code < 256; ++code) GetKeyState(code);
  printf("guardlet=%d a=%04x\n", guarded ? 1 : 0, static_cast<unsigned short>(GetKeyState('A')));
  return 0;
}
