// Guardlet.dll's start: sets up the per-process state and replaces the judged routines in one batch.
// The library exports nothing; when it leaves a process the original routines come back.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "hooking.h"
#include "library_state.h"
#if GUARDLET_FOLLOWS_CHILD_PROCESSES
#include "child_processes.h"
#include "library_keeper.h"
#endif
#include "replacements.h"

namespace guardlet {

namespace {

struct Replacement {
  const char* module;
  const char* routine;
  void* replacement;
  void** slot;
};

uint32_t GeneratorSeed() {
  LARGE_INTEGER counter;
  if (QueryPerformanceCounter(&counter)) return static_cast<uint32_t>(counter.LowPart);
  return GetTickCount();
}

// NtTerminateProcess on the NT line, TerminateProcess on Windows 9x: only one is ever replaced.
Replacement TerminationReplacement() {
  const hooking::RoutineName routine = hooking::TerminationRoutineFor(GetVersion());
  if (strcmp(routine.routine, "NtTerminateProcess") == 0) {
    return {routine.module, routine.routine, reinterpret_cast<void*>(&NtTerminateProcessCallback),
            &NtTerminateProcessTrampoline};
  }
  return {routine.module, routine.routine, reinterpret_cast<void*>(&TerminateProcessCallback),
          &TerminateProcessTrampoline};
}

void Install(const Replacement& row) {
  // A routine that cannot be replaced stays as it is; the others work all the same.
  hooking::HookExportedRoutine(row.module, row.routine, row.replacement, row.slot, 0);
}

void LibraryMain(HMODULE self) {
  ResetLibraryState();
  SeedFakeHandleGenerator(GeneratorSeed());

  const Replacement installationTable[] = {
      {"USER32.DLL", "SetWindowsHookExA", reinterpret_cast<void*>(&SetWindowsHookExACallback),
       &SetWindowsHookExATrampoline},
      {"USER32.DLL", "SetWindowsHookExW", reinterpret_cast<void*>(&SetWindowsHookExWCallback),
       &SetWindowsHookExWTrampoline},
      {"USER32.DLL", "GetAsyncKeyState", reinterpret_cast<void*>(&GetAsyncKeyStateCallback),
       &GetAsyncKeyStateTrampoline},
      {"USER32.DLL", "GetKeyState", reinterpret_cast<void*>(&GetKeyStateCallback), &GetKeyStateTrampoline},
      {"USER32.DLL", "SendMessageA", reinterpret_cast<void*>(&SendMessageACallback), &SendMessageATrampoline},
      {"USER32.DLL", "SendMessageW", reinterpret_cast<void*>(&SendMessageWCallback), &SendMessageWTrampoline},
      {"kernel32.dll", "OpenProcess", reinterpret_cast<void*>(&OpenProcessCallback), &OpenProcessTrampoline},
      {"kernel32.dll", "WriteProcessMemory", reinterpret_cast<void*>(&WriteProcessMemoryCallback),
       &WriteProcessMemoryTrampoline},
  };

  hooking::BeginHookBatch();
  for (const Replacement& row : installationTable) Install(row);
  Install(TerminationReplacement());
#if GUARDLET_FOLLOWS_CHILD_PROCESSES
  // Processes that this one creates get the library before their program starts.
  injection::FollowChildProcesses(self);
#else
  (void)self;
#endif
  hooking::EndHookBatch();
#if GUARDLET_FOLLOWS_CHILD_PROCESSES
  // Loaders hand their loads over; the library then leaves by itself once none of them is left.
  OpenOwnerTable(self);
#endif
}

}  // namespace

}  // namespace guardlet

// The C++ run-time's emergency store for exceptions thrown when memory runs out, which it never frees
// by itself: every load would leave its own behind in the process.
namespace __gnu_cxx {
void __freeres() noexcept;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      guardlet::LibraryMain(self);
      break;
    case DLL_PROCESS_DETACH:
      // Also at process exit: a product process must be able to end itself once the library is gone.
      hooking::UnhookAll();
#if GUARDLET_FOLLOWS_CHILD_PROCESSES
      // After the routines are back: a keeper asked to end waits at its end for the loader lock, and
      // under Wine stopping every thread for the restore takes far longer with a thread waiting there.
      if (reserved == nullptr) {  // unloaded, not the process ending
        guardlet::CloseOwnerTable();
        injection::StopFollowingChildProcesses();
      }
#endif
      if (reserved == nullptr) __gnu_cxx::__freeres();  // unloaded, not the process ending
      break;
#if GUARDLET_FOLLOWS_CHILD_PROCESSES
    case DLL_THREAD_ATTACH:
      guardlet::NoteThreadStart();
      break;
#endif
    default:
      break;
  }
  return TRUE;
}
