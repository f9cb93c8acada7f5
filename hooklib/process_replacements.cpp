// OpenProcess/WriteProcessMemory feed the injection map; the termination routine refuses to end the
// product's own processes. None of them looks at the list.
#include <cstring>
#include <cwchar>

#include "hooking.h"
#include "keep_last_error.h"
#include "library_state.h"
#include "pass_on.h"
#include "replacements.h"

namespace guardlet {

constinit void* OpenProcessTrampoline = nullptr;
constinit void* WriteProcessMemoryTrampoline = nullptr;
constinit void* NtTerminateProcessTrampoline = nullptr;
constinit void* TerminateProcessTrampoline = nullptr;

namespace {

using OpenProcessRoutine = HANDLE(WINAPI*)(DWORD, BOOL, DWORD);
using WriteProcessMemoryRoutine = BOOL(WINAPI*)(HANDLE, LPVOID, LPCVOID, SIZE_T, SIZE_T*);
using NtTerminateProcessRoutine = LONG(NTAPI*)(HANDLE, LONG);
using TerminateProcessRoutine = BOOL(WINAPI*)(HANDLE, UINT);

constexpr LONG StatusAccessDenied = static_cast<LONG>(0xC0000022);

// Maps the latest opened process's executable name to this process's path, unless this process is
// one of the product's own.
void RecordInjection() {
  hooking::ReentryGuard guard;
  if (!guard.entered()) return;
  KeepLastError keepLastError;
  try {
    wchar_t writerPath[MAX_PATH];
    ModuleFilePath(nullptr, writerPath);
    LowerAsciiInPlace(writerPath);
    if (wcsstr(writerPath, L"sentrel") != nullptr) return;
    wchar_t targetName[MAX_PATH];
    hooking::ProcessExeName(LastOpenedProcessId, targetName, MAX_PATH);
    LowerAsciiInPlace(targetName);
    StoreInjectionMapEntry(targetName, writerPath);
  } catch (...) {
    // out of memory: the map entry is lost, the caller's write stands
  }
}

// The process is the tray application or the guard service (by executable name, any folder).
bool IsProtectedProcess(HANDLE process) {
  KeepLastError keepLastError;
  char name[MAX_PATH];
  hooking::ProcessExeName(hooking::ProcessIdOfHandle(process), name, sizeof name);
  LowerAsciiInPlace(name);
  return strstr(name, "sentrel.exe") != nullptr || strstr(name, "sentrelservice.exe") != nullptr;
}

}  // namespace

HANDLE WINAPI OpenProcessCallback(DWORD desiredAccess, BOOL inheritHandle, DWORD processId) {
  return CallThrough<OpenProcessRoutine>(
      &OpenProcessTrampoline,
      [processId](HANDLE process) {
        hooking::ReentryGuard guard;
        if (!guard.entered()) return;  // the library's own opens are not the host's
        LastOpenedProcess = process;
        LastOpenedProcessId = processId;
      },
      desiredAccess, inheritHandle, processId);
}

BOOL WINAPI WriteProcessMemoryCallback(HANDLE process, LPVOID baseAddress, LPCVOID buffer, SIZE_T size,
                                       SIZE_T* bytesWritten) {
  return CallThrough<WriteProcessMemoryRoutine>(
      &WriteProcessMemoryTrampoline,
      [process](BOOL written) {
        if (written && process == LastOpenedProcess) RecordInjection();
      },
      process, baseAddress, buffer, size, bytesWritten);
}

// Refused without calling the routine; otherwise passed on without renewing the replacement.
LONG NTAPI NtTerminateProcessCallback(HANDLE process, LONG exitStatus) {
  if (IsProtectedProcess(process)) return StatusAccessDenied;
  return reinterpret_cast<NtTerminateProcessRoutine>(NtTerminateProcessTrampoline)(process, exitStatus);
}

BOOL WINAPI TerminateProcessCallback(HANDLE process, UINT exitCode) {
  if (IsProtectedProcess(process)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return reinterpret_cast<TerminateProcessRoutine>(TerminateProcessTrampoline)(process, exitCode);
}

}  // namespace guardlet
