// The per-thread guard of replacements, whose nesting depth also tells removal which threads are
// still inside a replacement. The depth lives in a plain TLS slot of each thread: no shared counter
// (whose locked updates would cost every replaced call more than everything else together), and a
// thread that ended inside a replacement is simply gone. The low bits count ReentryGuards (what
// judging looks at), the high bits InsideLibrary marks; removal waits while either is non-zero.
#include <atomic>

#include "hooking.h"
#include "running_replacements.h"
#include "thread_freeze.h"
// after windows.h
#include <tlhelp32.h>
#include <winternl.h>

namespace hooking {
namespace {

constexpr uintptr_t kGuardMask = 0xFFFF;
constexpr uintptr_t kInsideUnit = 0x10000;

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

QueryThread ThreadQuery() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll ? reinterpret_cast<QueryThread>(GetProcAddress(ntdll, "NtQueryInformationThread")) : nullptr;
}

// The depth of the thread behind an open handle, 0 when it cannot be read. Allocates nothing.
uintptr_t DepthOfOpenThread(HANDLE thread, DWORD slot, QueryThread query) {
  ThreadBasics basics = {};
  if (query(thread, 0, &basics, sizeof basics, nullptr) < 0 || basics.teb == nullptr) return 0;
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

// The depth of another thread of this process, 0 when it cannot be read.
uintptr_t DepthOfThread(DWORD threadId, DWORD slot, QueryThread query) {
  HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, threadId);
  if (thread == nullptr) return 0;
  const uintptr_t depth = DepthOfOpenThread(thread, slot, query);
  CloseHandle(thread);
  return depth;
}

// The slot, allocated when missing; keeps the last-error value.
DWORD SlotForEntry() {
  DWORD slot = g_depthSlot.load(std::memory_order_acquire);
  if (slot == TLS_OUT_OF_INDEXES) {
    const DWORD lastError = GetLastError();
    slot = DepthSlot();
    SetLastError(lastError);
  }
  return slot;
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
  const DWORD slot = SlotForEntry();
  if (slot == TLS_OUT_OF_INDEXES) {
    entered_ = false;  // without a slot, recursion cannot be ruled out: judge nothing
    return;
  }
  const uintptr_t depth = OwnDepth(slot);
  entered_ = (depth & kGuardMask) == 0;
  SetOwnDepth(slot, depth + 1);
}

ReentryGuard::~ReentryGuard() {
  const DWORD slot = g_depthSlot.load(std::memory_order_acquire);
  if (slot == TLS_OUT_OF_INDEXES) return;
  const uintptr_t depth = OwnDepth(slot);
  if ((depth & kGuardMask) != 0) SetOwnDepth(slot, depth - 1);
}

InsideLibrary::InsideLibrary() {
  const DWORD slot = SlotForEntry();
  if (slot != TLS_OUT_OF_INDEXES) SetOwnDepth(slot, OwnDepth(slot) + kInsideUnit);
}

InsideLibrary::~InsideLibrary() {
  const DWORD slot = g_depthSlot.load(std::memory_order_acquire);
  if (slot == TLS_OUT_OF_INDEXES) return;
  const uintptr_t depth = OwnDepth(slot);
  if (depth >= kInsideUnit) SetOwnDepth(slot, depth - kInsideUnit);
}

void PrepareReentryGuard() { DepthSlot(); }

bool WaitForRunningReplacements(DWORD timeoutMs) {
  const DWORD slot = g_depthSlot.load(std::memory_order_acquire);
  const QueryThread query = ThreadQuery();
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

bool NoOtherThreadIn(const void* image, size_t size) {
  const DWORD slot = g_depthSlot.load(std::memory_order_acquire);
  const QueryThread query = ThreadQuery();
  const auto begin = reinterpret_cast<uintptr_t>(image);
  const DWORD lastError = GetLastError();
  bool inside = false;
  {
    ThreadFreeze freeze;
    freeze.MoveInstructionPointers([&](uintptr_t ip) {
      inside = inside || (ip >= begin && ip - begin < size);
      return ip;
    });
    if (!inside && slot != TLS_OUT_OF_INDEXES && query != nullptr) {
      freeze.VisitStopped([&](HANDLE thread) { inside = inside || DepthOfOpenThread(thread, slot, query) != 0; });
    }
  }
  SetLastError(lastError);
  return !inside;
}

bool ThreadRunsIn(HANDLE thread, const void* image, size_t size) {
  const DWORD lastError = GetLastError();
  bool runsIn = true;
  if (SuspendThread(thread) != static_cast<DWORD>(-1)) {
    CONTEXT context;
    context.ContextFlags = CONTEXT_CONTROL;
    if (GetThreadContext(thread, &context)) {
      const uintptr_t ip = ThreadFreeze::InstructionPointer(context);
      const auto begin = reinterpret_cast<uintptr_t>(image);
      runsIn = ip >= begin && ip - begin < size;
    }
    ResumeThread(thread);
  }
  SetLastError(lastError);
  return runsIn;
}

void ReleaseReentryGuard() {
  const DWORD slot = g_depthSlot.load(std::memory_order_acquire);
  if (slot == TLS_OUT_OF_INDEXES || OwnDepth(slot) != 0) return;  // this thread still uses it
  DWORD expected = slot;
  if (g_depthSlot.compare_exchange_strong(expected, TLS_OUT_OF_INDEXES)) TlsFree(slot);
}

}  // namespace hooking
