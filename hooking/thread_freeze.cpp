#include "thread_freeze.h"

#include <tlhelp32.h>

namespace hooking {
namespace {

constexpr DWORD kThreadRights =
    THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_SET_CONTEXT | THREAD_QUERY_INFORMATION;

template <typename Visit>
void ForEachOtherThread(HANDLE snapshot, Visit visit) {
  const DWORD process = GetCurrentProcessId();
  const DWORD self = GetCurrentThreadId();
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == process && entry.th32ThreadID != self) visit(entry.th32ThreadID);
    entry.dwSize = sizeof entry;
  }
}

// Whether no other thread runs in the process: then there is nothing to stop, and no snapshot of every
// thread on the machine to take (a new process taking the library at its start is such a case). A thread
// made meanwhile by another process is no more missed than one made just after a snapshot.
bool OnlyThread() {
  using QueryThread = LONG(NTAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  constexpr int ThreadAmILastThread = 12;
  // Looked up each time: a guarded local static would cost the process memory at every load.
  const auto query =
      reinterpret_cast<QueryThread>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread"));
  ULONG last = 0;
  return query != nullptr && query(GetCurrentThread(), ThreadAmILastThread, &last, sizeof last, nullptr) >= 0 &&
         last != 0;
}

}  // namespace

ThreadFreeze::ThreadFreeze() {
  if (OnlyThread()) return;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  size_t expected = 0;
  ForEachOtherThread(snapshot, [&](DWORD) { ++expected; });
  if (expected != 0) {
    threads_ = static_cast<HANDLE*>(HeapAlloc(GetProcessHeap(), 0, expected * sizeof(HANDLE)));
  }
  if (threads_ != nullptr) {
    ForEachOtherThread(snapshot, [&](DWORD id) {
      if (count_ == expected) return;
      if (HANDLE thread = OpenThread(kThreadRights, FALSE, id)) threads_[count_++] = thread;
    });
  }
  CloseHandle(snapshot);
  // From here on nothing allocates until every thread runs again.
  size_t suspended = 0;
  for (size_t i = 0; i < count_; ++i) {
    if (SuspendThread(threads_[i]) == static_cast<DWORD>(-1)) {
      CloseHandle(threads_[i]);  // gone meanwhile: closing a handle needs no memory
      continue;
    }
    threads_[suspended++] = threads_[i];
  }
  count_ = suspended;
  // A suspension takes effect asynchronously; reading the context waits until the thread has stopped.
  for (size_t i = 0; i < count_; ++i) {
    CONTEXT context;
    context.ContextFlags = CONTEXT_CONTROL;
    GetThreadContext(threads_[i], &context);
  }
}

ThreadFreeze::~ThreadFreeze() {
  for (size_t i = 0; i < count_; ++i) ResumeThread(threads_[i]);
  for (size_t i = 0; i < count_; ++i) CloseHandle(threads_[i]);
  if (threads_ != nullptr) HeapFree(GetProcessHeap(), 0, threads_);
}

}  // namespace hooking
