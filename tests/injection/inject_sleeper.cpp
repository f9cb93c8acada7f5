// inject_sleeper [--report EVENT] [--checked EVENT] [--spawn-on EVENT]: a process that just runs, for the
// loading tests.
// --report sets EVENT when the following probe library was already loaded as main started.
// --checked sets EVENT once main has looked, whatever it found.
// --spawn-on waits for EVENT, then starts one inject_sleeper.exe (no arguments) of its own.
#include <windows.h>

#include <cstring>

// Built as inject_stuck.exe: a process whose loader stops it (see inject_stopper.cpp).
#ifdef STOP_IN_LOADER
extern "C" __declspec(dllimport) void InjectStopperImported();
#endif

int main(int argc, char** argv) {
#ifdef STOP_IN_LOADER
  InjectStopperImported();
#endif
  bool heldAtStart = GetModuleHandleW(L"inject_follow_probe.dll") != nullptr;
  for (int i = 1; i + 1 < argc; i += 2) {
    bool report = strcmp(argv[i], "--report") == 0 && heldAtStart;
    if (report || strcmp(argv[i], "--checked") == 0) {
      HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[i + 1]);
      if (event) SetEvent(event);
    } else if (strcmp(argv[i], "--spawn-on") == 0) {
      HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, argv[i + 1]);
      if (event && WaitForSingleObject(event, 60000) == WAIT_OBJECT_0) {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        char command[] = "inject_sleeper.exe";
        if (CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
          CloseHandle(process.hThread);
          CloseHandle(process.hProcess);
        }
      }
    }
  }
  Sleep(60000);
  return 0;
}
