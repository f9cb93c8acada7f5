// OpenProcess/WriteProcessMemory feed the injection map; the termination routine refuses to end the
// product's own processes. None of them looks at the list.
#include <cstdint>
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

// The lower-cased name of the latest opened process, asked of the system at the first write into it
// and kept until the next OpenProcess: further writes ask nothing. Guarded by NameLock.
SRWLOCK NameLock = SRWLOCK_INIT;
bool NameKnown = false;
uint32_t NamedOpening = 0;  // the LastOpenedGeneration it belongs to
wchar_t LatestOpenedName[MAX_PATH];

// The name under which a write into the latest opened process is mapped, through `process`, the handle
// that OpenProcess gave for it.
void LatestOpenedProcessName(HANDLE process, wchar_t (&name)[MAX_PATH]) {
  const uint32_t opening = LastOpenedGeneration.load(std::memory_order_acquire);
  const DWORD processId = LastOpenedProcessId;
  AcquireSRWLockShared(&NameLock);
  const bool known = NameKnown && NamedOpening == opening;
  if (known) memcpy(name, LatestOpenedName, sizeof name);
  ReleaseSRWLockShared(&NameLock);
  if (known) return;
  hooking::ProcessExeNameVia(process, processId, name, MAX_PATH);
  LowerAsciiInPlace(name);
  AcquireSRWLockExclusive(&NameLock);
  memcpy(LatestOpenedName, name, sizeof name);
  NamedOpening = opening;
  NameKnown = true;
  ReleaseSRWLockExclusive(&NameLock);
}

// Maps the latest opened process's executable name to this process's path, unless this process is
// one of the product's own.
void RecordInjection(HANDLE process) {
  hooking::ReentryGuard guard;
  if (!guard.entered()) return;
  if (wcsstr(OwnProgramKey, L"sentrel") != nullptr) return;
  KeepLastError keepLastError;
  try {
    wchar_t targetName[MAX_PATH];
    LatestOpenedProcessName(process, targetName);
    StoreInjectionMapEntry(targetName, OwnProgramKey);
  } catch (...) {
    // out of memory: the map entry is lost, the caller's write stands
  }
}

// The tray application, the guard service or the 32-bit loader that either runs beside it (by executable
// name, any folder): ending the loader would leave 32-bit programs started later without the library.
bool IsProductProcessName(const wchar_t* lowerName) {
  return wcsstr(lowerName, L"sentrel.exe") != nullptr || wcsstr(lowerName, L"sentrelservice.exe") != nullptr ||
         wcsstr(lowerName, L"sentrelloader32.exe") != nullptr;
}

bool IsProtectedProcess(HANDLE process) {
  KeepLastError keepLastError;
  const DWORD processId = hooking::ProcessIdOfHandle(process);
  // An unresolvable handle, and the null handle with which an exit first ends the other threads: no
  // process of that id has a name that matches.
  if (processId == 0) return false;
  if (processId == GetCurrentProcessId()) return IsProductProcessName(OwnProcessName);  // known since the load
  wchar_t name[MAX_PATH];
  hooking::ProcessExeName(processId, name, MAX_PATH);
  LowerAsciiInPlace(name);
  return IsProductProcessName(name);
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
        LastOpenedGeneration.fetch_add(1, std::memory_order_release);
      },
      desiredAccess, inheritHandle, processId);
}

BOOL WINAPI WriteProcessMemoryCallback(HANDLE process, LPVOID baseAddress, LPCVOID buffer, SIZE_T size,
                                       SIZE_T* bytesWritten) {
  return CallThrough<WriteProcessMemoryRoutine>(
      &WriteProcessMemoryTrampoline,
      [process](BOOL written) {
        if (written && process == LastOpenedProcess) RecordInjection(process);
      },
      process, baseAddress, buffer, size, bytesWritten);
}

// Refused without calling the routine; otherwise passed on without renewing the replacement, counted as
// inside the library until the routine returns (ending another process may take a while).
LONG NTAPI NtTerminateProcessCallback(HANDLE process, LONG exitStatus) {
  hooking::InsideLibrary inside;
  if (IsProtectedProcess(process)) return StatusAccessDenied;
  return reinterpret_cast<NtTerminateProcessRoutine>(NtTerminateProcessTrampoline)(process, exitStatus);
}

BOOL WINAPI TerminateProcessCallback(HANDLE process, UINT exitCode) {
  hooking::InsideLibrary inside;
  if (IsProtectedProcess(process)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return reinterpret_cast<TerminateProcessRoutine>(TerminateProcessTrampoline)(process, exitCode);
}

}  // namespace guardlet
