// A library that does nothing but load: what the loading tests put into every process. It refuses to
// load into inject_refuser.exe, the stand-in for a process that will not take the library. Built with
// SLOW_START it takes 3 s to load into inject_sleeper.exe, the stand-in for a process that answers late;
// built with SLOW_UNLOAD it takes 1 s to leave inject_sleeper.exe when unloaded.
#include <windows.h>

#include <cwchar>

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  wchar_t program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  const wchar_t* slash = wcsrchr(program, L'\\');
  const wchar_t* name = slash ? slash + 1 : program;
  bool sleeper = _wcsicmp(name, L"inject_sleeper.exe") == 0;
#ifdef SLOW_UNLOAD
  if (reason == DLL_PROCESS_DETACH && !reserved && sleeper) Sleep(1000);
#endif
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
#ifdef SLOW_START
  if (sleeper) Sleep(3000);
#endif
  (void)sleeper;
  (void)reserved;
  return _wcsicmp(name, L"inject_refuser.exe") != 0;
}
