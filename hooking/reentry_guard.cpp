// The per-thread guard of replacements, whose nesting depth also tells removal which threads are
// still inside a replacement. The depth lives in a plain TLS slot of each thread: no shared counter
// (whose locked updates would cost every replaced call more than everything else together), and a
// thread that ended inside a replacement is simply gone.
#include <atomic>

#include "hooking.h"
#include "running_replacements.h"
// after windows.h
#include <tlhelp32.h>
#include <winternl.h>

namespace hooking {
namespace {

std::atomic<DWORD> g_depthSlot{TLS_OUT_OF_INDEXES};

DWORD DepthSlot() {
  DWORD slot = g_depthSlot.load(std::memory_order_acquire);
  if (slot != TLS_OUT_OF_INDEXES) return slot;
  const DWORD fresh = TlsAlloc();
  if (fresh == TLS_OUT_OF_INDEXES) return fresh;
  if (g_depthSlot.compare_exchange_strong(slot, fresh, std::memory_order_acq_rel)) return fresh;
  TlsFree(fresh);  // another thread was first
  return slot;
}

// The thread's own environment block (what NtCurrentTeb gives, read without the intrinsic that GCC
// mistakes for a null-pointer access).
TEB* OwnBlock() {
  TEB* block = nullptr;
#if defined(__x86_64__)
  asm("mov %%gs:0x30, %0" : "=r"(block));
#else
  asm("mov %%fs:0x18, %0" : "=r"(block));
#endif
  return block;
}

// The first 64 slots live in the thread's own block, where TlsGetValue reads them too; using them
// directly spares two calls and the last-error bookkeeping on every replaced call.
uintptr_t OwnDepth(DWORD slot) {
  if (slot == TLS_OUT_OF_INDEXES) return 0;
  if (slot < TLS_MINIMUM_AVAILABLE) return reinterpret_cast<uintptr_t>(OwnBlock()->TlsSlots[slot]);
  const DWORD lastError = GetLastError();  // TlsGetValue resets it
  const auto depth = reinterpret_cast<uintptr_t>(TlsGetValue(slot));
  SetLastError(lastError);
  return depth;
}

void SetOwnDepth(DWORD slot, uintptr_t depth) {
  if (slot < TLS_MINIMUM_AVAILABLE) {
    OwnBlock()->TlsSlots[slot] = reinterpret_cast<void*>(depth);
    return;
  }
  const DWORD lastError = GetLastError();
  TlsSetValue(slot, reinterpret_cast<void*>(depth));
  SetLastError(lastError);
}

// Copies from this process's memory without faulting when the memory has gone (a thread that ended).
template <typename T>
bool ReadOwn(const void* address, T* value) {
  SIZE_T read = 0;
  return ReadProcessMemory(GetCurrentProcess(), address, value, sizeof *value, &read) && read == sizeof *value;
}

struct ThreadBasics {  // ThreadBasicInformation
  LONG exitStatus;
  TEB* teb;
  void* clientId[2];
  ULONG_PTR affinity;
  LONG priority;
  LONG basePriority;
};
using QueryThread = LONG(NTAPI*)(HANDLE, int, void*, ULONG, ULONG*);

// The guard depth of another thread of this process, 0 when it cannot be read.
uintptr_t DepthOfThread(DWORD threadId, DWORD slot, QueryThread query) {
  HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, threadId);
  if (thread == nullptr) return 0;
  ThreadBasics basics = {};
  const bool known = query(thread, 0, &basics, sizeof basics, nullptr) >= 0 && basics.teb != nullptr;
  CloseHandle(thread);
  if (!known) return 0;
  void* depth = nullptr;
  if (slot < TLS_MINIMUM_AVAILABLE) {
    if (!ReadOwn(&basics.teb->TlsSlots[slot], &depth)) return 0;
  } else {
    void** expansion = nullptr;
    if (!ReadOwn(&basics.teb->TlsExpansionSlots, &expansion) || expansion == nullptr ||
        !ReadOwn(expansion + (slot - TLS_MINIMUM_AVAILABLE), &depth)) {
      return 0;
    }
  }
  return reinterpret_cast<uintptr_t>(depth);
}

bool AnotherThreadInside(DWORD slot, QueryThread query) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  const DWORD process = GetCurrentProcessId();
  const DWORD self = GetCurrentThreadId();
  bool inside = false;
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more && !inside; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == process && entry.th32ThreadID != self) {
      inside = DepthOfThread(entry.th32ThreadID, slot, query) != 0;
    }
    entry.dwSize = sizeof entry;
  }
  CloseHandle(snapshot);
  return inside;
}

}  // namespace

ReentryGuard::ReentryGuard() {
  DWORD slot = g_depthSlot.load(std::memory_order_acquire);
  if (slot == TLS_OUT_OF_INDEXES) {
    const DWORD lastError = GetLastError();
    slot = DepthSlot();
    SetLastError(lastError);
  }
  if (slot == TLS_OUT_OF_INDEXES) {
    entered_ = false;  // without a slot, recursion cannot be ruled out: judge nothing
    return;
  }
  const uintptr_t depth = OwnDepth(slot);
  entered_ = depth == 0;
  SetOwnDepth(slot, depth + 1);
}

ReentryGuard::~ReentryGuard() {
  const DWORD slot = g_depthSlot.load(std::memory_order_acquire);
  if (slot == TLS_OUT_OF_INDEXES) return;
  const uintptr_t depth = OwnDepth(slot);
  if (depth != 0) SetOwnDepth(slot, depth - 1);
}

void PrepareReentryGuard() { DepthSlot(); }

bool WaitForRunningReplacements(DWORD timeoutMs) {
  const DWORD slot = g_depthSlot.load(std::memory_order_acquire);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto query = ntdll ? reinterpret_cast<QueryThread>(GetProcAddress(ntdll, "NtQueryInformationThread")) : nullptr;
  if (slot == TLS_OUT_OF_INDEXES || query == nullptr) return true;  // no guard ever ran
  const DWORD lastError = GetLastError();
  const DWORD start = GetTickCount();
  bool inside = AnotherThreadInside(slot, query);
  while (inside && GetTickCount() - start < timeoutMs) {
    Sleep(2);
    inside = AnotherThreadInside(slot, query);
  }
  SetLastError(lastError);
  return !inside;
}

void ReleaseReentryGuard() {
  const DWORD slot = g_depthSlot.load(std::memory_order_acquire);
  if (slot == TLS_OUT_OF_INDEXES || OwnDepth(slot) != 0) return;  // this thread still uses it
  DWORD expected = slot;
  if (g_depthSlot.compare_exchange_strong(expected, TLS_OUT_OF_INDEXES)) TlsFree(slot);
}

}  // namespace hooking
