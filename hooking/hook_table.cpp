// The replaced routines of this process: preparing each replacement, writing and removing the patches.
#include <atomic>
#include <cstring>

#include "code_pool.h"
#include "hooking.h"
#include "relocator.h"
#include "running_replacements.h"
#include "thread_freeze.h"

namespace hooking {
namespace {

#if defined(__x86_64__)
constexpr CpuMode kMode = CpuMode::X64;
#else
constexpr CpuMode kMode = CpuMode::X86;
#endif

constexpr size_t kMaxHooks = 64;
constexpr size_t kJumpLength = 5;      // e9 rel32 over the routine's first bytes
constexpr size_t kHotPatchLength = 7;  // e9 rel32 in the padding before the routine, eb f9 over mov edi, edi
constexpr size_t kReadAhead = 64;      // routine bytes the decoder may look at
// How long removal waits for replacements still running on other threads (unloading under them
// would pull their code away).
constexpr DWORD kRemovalWaitMs = 1500;

enum State : int { kFree, kPrepared, kActive, kRemoved };

struct Hook {
  std::atomic<int> state{kFree};
  std::atomic<void**> slot{nullptr};
  uint8_t* entry = nullptr;
  uint8_t* writeAt = nullptr;  // first patched byte (before the entry in the hot-patch form)
  uint8_t length = 0;
  uint8_t original[kHotPatchLength] = {};
  uint8_t patch[kHotPatchLength] = {};
  uint8_t* trampoline = nullptr;
  void* replacement = nullptr;
  uint8_t* chunk = nullptr;        // pool memory of the trampoline, nullptr in the hot-patch form
  uint8_t* relayTarget = nullptr;  // x64: the relay's 64-bit jump target, else nullptr
  RelocatedCode moved;             // no instructions in the hot-patch form
  DWORD protection = 0;            // of the patched bytes while they are made writable
};

Hook g_hooks[kMaxHooks];
std::atomic<size_t> g_hookCount{0};
SRWLOCK g_lock = SRWLOCK_INIT;
bool g_batchOpen = false;

class Locked {
 public:
  Locked() { AcquireSRWLockExclusive(&g_lock); }
  ~Locked() { ReleaseSRWLockExclusive(&g_lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

class LastErrorKept {
 public:
  LastErrorKept() : value_(GetLastError()) {}
  ~LastErrorKept() { SetLastError(value_); }
  LastErrorKept(const LastErrorKept&) = delete;
  LastErrorKept& operator=(const LastErrorKept&) = delete;

 private:
  DWORD value_;
};

// Readable, executable, committed bytes from address to the end of its region (0 when none).
size_t CodeBytesAt(const uint8_t* address) {
  MEMORY_BASIC_INFORMATION region;
  if (VirtualQuery(address, &region, sizeof region) == 0 || region.State != MEM_COMMIT) return 0;
  const DWORD readableCode = PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  if ((region.Protect & readableCode) == 0 || (region.Protect & PAGE_GUARD) != 0) return 0;
  return static_cast<const uint8_t*>(region.BaseAddress) + region.RegionSize - address;
}

bool Overlaps(const uint8_t* a, size_t aLength, const uint8_t* b, size_t bLength) {
  return a < b + bLength && b < a + aLength;
}

bool AlreadyReplaced(const uint8_t* writeAt, size_t length) {
  const size_t count = g_hookCount.load(std::memory_order_acquire);
  for (size_t i = 0; i < count; ++i) {
    const Hook& hook = g_hooks[i];
    const int state = hook.state.load(std::memory_order_acquire);
    if ((state == kPrepared || state == kActive) && Overlaps(hook.writeAt, hook.length, writeAt, length)) return true;
  }
  return false;
}

// x86 hot-patch form: the jump goes into the padding, and the trampoline is the routine after its
// two-byte no-op. Needs no pool memory.
bool PrepareHotPatch(Hook& hook, uint8_t* entry, void* replacement) {
  if (kMode != CpuMode::X86 || CodeBytesAt(entry - 5) < kHotPatchLength) return false;
  if (!IsHotPatchSite(entry - 5)) return false;
  uint8_t patch[kHotPatchLength];
  EncodeHotPatch(reinterpret_cast<uintptr_t>(entry), reinterpret_cast<uintptr_t>(replacement), patch);
  hook.writeAt = entry - 5;
  hook.length = kHotPatchLength;
  std::memcpy(hook.patch, patch, sizeof patch);
  hook.trampoline = entry + 2;
  hook.chunk = nullptr;
  hook.relayTarget = nullptr;
  hook.moved = RelocatedCode{};
  return true;
}

// The code of a chunk for one routine. On x64 it starts with a relay (an absolute jump) that the
// routine's rel32 jump reaches; its target word points at the trampoline while the hook is not in
// place, so that a chunk given back holds the same bytes as one built afresh for the same routine.
struct ChunkCode {
  uint8_t bytes[kCodeChunkSize];
  size_t trampolineOffset = 0;
  RelocatedCode moved;
};

bool BuildChunkCode(const uint8_t* chunk, const uint8_t* entry, size_t available, ChunkCode* code) {
  std::memset(code->bytes, 0xCC, sizeof code->bytes);
  code->trampolineOffset = 0;
  if (kMode == CpuMode::X64) {
    // ff 25 00000000 at +2, so that the 64-bit target word at +8 is aligned and replaced in one store.
    const uint8_t relay[6] = {0xFF, 0x25, 0, 0, 0, 0};
    std::memcpy(code->bytes + 2, relay, sizeof relay);
    code->trampolineOffset = 16;
    const uintptr_t trampoline = reinterpret_cast<uintptr_t>(chunk + code->trampolineOffset);
    std::memcpy(code->bytes + 8, &trampoline, sizeof trampoline);
  }
  code->moved = RelocatedCode{};
  return RelocatePrologue(entry, available, reinterpret_cast<uintptr_t>(entry), kJumpLength, kMode,
                          reinterpret_cast<uintptr_t>(chunk + code->trampolineOffset),
                          code->bytes + code->trampolineOffset, sizeof code->bytes - code->trampolineOffset,
                          &code->moved);
}

struct WantedCode {
  const uint8_t* entry;
  size_t available;
  ChunkCode code;  // built for the chunk last looked at
};

// A chunk that an earlier load built for this routine is taken again only when it holds, byte for
// byte, what would be built now: the routine's first bytes are still the ones it was built from.
bool HoldsWantedCode(const uint8_t* chunk, void* context) {
  auto& wanted = *static_cast<WantedCode*>(context);
  return BuildChunkCode(chunk, wanted.entry, wanted.available, &wanted.code) &&
         std::memcmp(chunk, wanted.code.bytes, kCodeChunkSize) == 0;
}

// The general form: the routine's first instructions move to a trampoline in pool memory.
bool PrepareRelocated(Hook& hook, uint8_t* entry, size_t available, void* replacement) {
  WantedCode wanted{entry, available, {}};
  bool reused = false;
  uint8_t* chunk = TakeCodeChunk(entry, HoldsWantedCode, &wanted, &reused);
  if (chunk == nullptr) return false;
  uint8_t* jumpTarget = kMode == CpuMode::X64 ? chunk + 2 : static_cast<uint8_t*>(replacement);
  uint8_t patch[kJumpLength];
  const bool built =
      EncodeJump(reinterpret_cast<uintptr_t>(entry), reinterpret_cast<uintptr_t>(jumpTarget), kMode, patch,
                 sizeof patch) == kJumpLength &&
      (reused || (BuildChunkCode(chunk, entry, available, &wanted.code) &&
                  WriteCode(chunk, wanted.code.bytes, sizeof wanted.code.bytes)));
  if (!built) {
    if (reused) ReleaseCodeChunk(chunk);
    else ReturnCodeChunk(chunk);
    return false;
  }
  hook.writeAt = entry;
  hook.length = kJumpLength;
  std::memcpy(hook.patch, patch, sizeof patch);
  hook.trampoline = chunk + wanted.code.trampolineOffset;
  hook.chunk = chunk;
  hook.relayTarget = kMode == CpuMode::X64 ? chunk + 8 : nullptr;
  hook.moved = wanted.code.moved;
  return true;
}

// A thread stopped inside the bytes about to be overwritten continues at the same instruction in the
// trampoline.
uintptr_t MovedOutOfPatch(const Hook& hook, uintptr_t ip) {
  const uintptr_t entry = reinterpret_cast<uintptr_t>(hook.entry);
  if (ip <= entry || ip >= entry + hook.length) return ip;
  for (size_t i = 0; i < hook.moved.instructionCount; ++i) {
    if (entry + hook.moved.sourceOffsets[i] == ip) {
      return reinterpret_cast<uintptr_t>(hook.trampoline) + hook.moved.targetOffsets[i];
    }
  }
  return ip;
}

// The routine is back to its own code. In the hot-patch form only the two bytes at the entry decide
// this: the padding before it is never run, and whoever restores the routine's first bytes may leave
// our jump there.
bool HoldsOriginal(const Hook& hook) {
  if (hook.chunk != nullptr) {
    return std::memcmp(hook.writeAt, hook.original, hook.length) == 0;
  }
  constexpr size_t kPadding = kHotPatchLength - 2;
  return std::memcmp(hook.entry, hook.original + kPadding, 2) == 0 &&
         (std::memcmp(hook.writeAt, hook.original, kPadding) == 0 ||
          std::memcmp(hook.writeAt, hook.patch, kPadding) == 0);
}

// Writes the patch (install) or the original bytes (remove) of each hook whose bytes still hold the
// other form, with every other thread stopped. done[i] tells which were written.
void Rewrite(Hook* const* hooks, size_t count, bool install, bool* done) {
  if (count == 0) return;
  bool writable[kMaxHooks] = {};
  for (size_t i = 0; i < count; ++i) {
    done[i] = false;
    writable[i] = VirtualProtect(hooks[i]->writeAt, hooks[i]->length, PAGE_EXECUTE_READWRITE, &hooks[i]->protection);
  }
  {
    ThreadFreeze freeze;
    for (size_t i = 0; i < count; ++i) {
      Hook& hook = *hooks[i];
      const uint8_t* wanted = install ? hook.patch : hook.original;
      const bool holdsOtherForm =
          install ? HoldsOriginal(hook) : std::memcmp(hook.writeAt, hook.patch, hook.length) == 0;
      if (!writable[i] || !holdsOtherForm) continue;
      std::memcpy(hook.writeAt, wanted, hook.length);
      done[i] = true;
    }
    if (install) {
      freeze.MoveInstructionPointers([&](uintptr_t ip) {
        for (size_t i = 0; i < count; ++i) {
          if (done[i]) ip = MovedOutOfPatch(*hooks[i], ip);
        }
        return ip;
      });
    }
    for (size_t i = 0; i < count; ++i) {
      if (done[i]) FlushInstructionCache(GetCurrentProcess(), hooks[i]->writeAt, hooks[i]->length);
    }
  }
  // Backwards: of two hooks on one page, the second saw the first one's temporary protection.
  for (size_t i = count; i-- > 0;) {
    DWORD ignored = 0;
    if (writable[i]) VirtualProtect(hooks[i]->writeAt, hooks[i]->length, hooks[i]->protection, &ignored);
  }
}

void ApplyPrepared() {
  Hook* pending[kMaxHooks] = {};
  size_t count = 0;
  const size_t total = g_hookCount.load(std::memory_order_acquire);
  for (size_t i = 0; i < total; ++i) {
    if (g_hooks[i].state.load(std::memory_order_acquire) == kPrepared) pending[count++] = &g_hooks[i];
  }
  if (count == 0) return;
  // The relays lead to the replacements from now on; a relay whose patch could not be written leads
  // back to its trampoline, as in every chunk that is not in use.
  for (size_t i = 0; i < count; ++i) {
    if (pending[i]->relayTarget != nullptr) {
      WriteCodeWord(pending[i]->relayTarget, reinterpret_cast<uintptr_t>(pending[i]->replacement));
    }
  }
  bool done[kMaxHooks] = {};
  Rewrite(pending, count, true, done);
  for (size_t i = 0; i < count; ++i) {
    if (!done[i] && pending[i]->relayTarget != nullptr) {
      WriteCodeWord(pending[i]->relayTarget, reinterpret_cast<uintptr_t>(pending[i]->trampoline));
    }
    pending[i]->state.store(done[i] ? kActive : kRemoved, std::memory_order_release);
  }
}

bool ShutdownInProgress() {
  using Query = BOOLEAN(NTAPI*)();
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto query = ntdll ? reinterpret_cast<Query>(GetProcAddress(ntdll, "RtlDllShutdownInProgress")) : nullptr;
  return query != nullptr && query() != 0;
}

}  // namespace

void BeginHookBatch() {
  LastErrorKept lastError;
  PrepareReentryGuard();
  Locked lock;
  g_batchOpen = true;
}

void EndHookBatch() {
  LastErrorKept lastError;
  Locked lock;
  g_batchOpen = false;
  ApplyPrepared();
}

bool HookExportedRoutine(const char* moduleName, const char* routineName, void* replacement,
                         void** trampolineSlot, unsigned flags) {
  if (moduleName == nullptr || routineName == nullptr || replacement == nullptr || trampolineSlot == nullptr ||
      flags != 0) {
    return false;
  }
  LastErrorKept lastError;
  PrepareReentryGuard();
  HMODULE module = GetModuleHandleA(moduleName);
  auto* entry = module ? reinterpret_cast<uint8_t*>(GetProcAddress(module, routineName)) : nullptr;
  if (entry == nullptr) return false;
  const size_t codeBytes = CodeBytesAt(entry);
  if (codeBytes < kJumpLength) return false;

  Locked lock;
  const size_t index = g_hookCount.load(std::memory_order_acquire);
  if (index == kMaxHooks || AlreadyReplaced(entry, 1)) return false;
  Hook& hook = g_hooks[index];
  hook.state.store(kFree, std::memory_order_release);
  hook.entry = entry;
  hook.replacement = replacement;
  const bool prepared = PrepareHotPatch(hook, entry, replacement) ||
                        PrepareRelocated(hook, entry, codeBytes < kReadAhead ? codeBytes : kReadAhead, replacement);
  if (!prepared) return false;
  if (AlreadyReplaced(hook.writeAt, hook.length)) {  // the patch would reach into a neighbour's
    ReleaseCodeChunk(hook.chunk);  // holds this routine's code, which may serve a later hook of it
    hook.chunk = nullptr;
    return false;
  }
  std::memcpy(hook.original, hook.writeAt, hook.length);
  hook.slot.store(trampolineSlot, std::memory_order_release);
  void* const previousSlot = *trampolineSlot;
  *trampolineSlot = hook.trampoline;  // before the patch: the replacement may run at once
  hook.state.store(kPrepared, std::memory_order_release);
  g_hookCount.store(index + 1, std::memory_order_release);
  if (g_batchOpen) return true;
  ApplyPrepared();
  if (hook.state.load(std::memory_order_acquire) == kActive) return true;
  *trampolineSlot = previousSlot;
  return false;
}

void ReapplyHook(void** trampolineSlot) {
  if (trampolineSlot == nullptr) return;
  // Cheap check first: this runs at the end of every passed-on call.
  const size_t count = g_hookCount.load(std::memory_order_acquire);
  Hook* hook = nullptr;
  for (size_t i = 0; i < count && hook == nullptr; ++i) {
    if (g_hooks[i].slot.load(std::memory_order_acquire) == trampolineSlot &&
        g_hooks[i].state.load(std::memory_order_acquire) == kActive) {
      hook = &g_hooks[i];
    }
  }
  if (hook == nullptr || std::memcmp(hook->writeAt, hook->patch, hook->length) == 0) return;

  LastErrorKept lastError;
  Locked lock;
  // Only a routine whose original bytes are back is patched again: other bytes belong to someone
  // else's patch, which overwriting could tear.
  if (hook->state.load(std::memory_order_acquire) != kActive || !HoldsOriginal(*hook)) return;
  bool done = false;
  Rewrite(&hook, 1, true, &done);
}

void RestoreAllRoutines() {
  LastErrorKept lastError;
  // At process exit the other threads are already gone; one that held the table's lock when it ended
  // holds it for good, and the routines then stay as they are.
  const bool exiting = ShutdownInProgress();
  if (exiting) {
    if (!TryAcquireSRWLockExclusive(&g_lock)) return;
  } else {
    AcquireSRWLockExclusive(&g_lock);
  }
  g_batchOpen = false;
  Hook* active[kMaxHooks] = {};
  size_t count = 0;
  const size_t total = g_hookCount.load(std::memory_order_acquire);
  for (size_t i = 0; i < total; ++i) {
    Hook& hook = g_hooks[i];
    if (hook.state.load(std::memory_order_acquire) == kActive) {
      active[count++] = &hook;
      // From now on a jump that still reaches the relay runs the routine's own code.
      if (hook.relayTarget != nullptr) WriteCodeWord(hook.relayTarget, reinterpret_cast<uintptr_t>(hook.trampoline));
    }
  }
  bool done[kMaxHooks] = {};
  Rewrite(active, count, false, done);
  for (size_t i = 0; i < total; ++i) {
    g_hooks[i].state.store(kRemoved, std::memory_order_release);
    // The code stays where it is for late callers; a later load that hooks the same routine again
    // takes the same chunk back instead of new memory. Not at process exit: no load follows, and a
    // thread that ended may have held the pool's lock.
    if (!exiting) ReleaseCodeChunk(g_hooks[i].chunk);
    g_hooks[i].chunk = nullptr;
  }
  g_hookCount.store(0, std::memory_order_release);
  ReleaseSRWLockExclusive(&g_lock);
}

void UnhookAll() {
  RestoreAllRoutines();
  // At process exit the other threads are already gone, and with them any replacement they ran.
  if (ShutdownInProgress()) return;
  LastErrorKept lastError;
  if (WaitForRunningReplacements(kRemovalWaitMs)) ReleaseReentryGuard();
}

}  // namespace hooking
