// Stops its process at the Unix level while the process's loader runs it, after leaving the process's
// Unix id where the test finds it: a process held in its start-up. inject_stuck.exe imports it.
#include <windows.h>

#include "unix_process.h"

using namespace injection_test;

extern "C" __declspec(dllexport) void InjectStopperImported() {}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH || !OnWineForLinux()) return TRUE;
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(long),
                                      UnixPidMapping(GetCurrentProcessId()).c_str());
  void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(long)) : nullptr;
  if (!view) return TRUE;
  *static_cast<volatile long*>(view) = OwnUnixPid();
  SignalUnixProcess(OwnUnixPid(), UnixStop);
  return TRUE;  // the mapping stays open for the life of the process
}
