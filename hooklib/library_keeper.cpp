#include "library_keeper.h"

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>

#include "hooking.h"
#include "owner_table.h"
#include "running_replacements.h"
#include "standing_loaders.h"

namespace guardlet {

namespace {

using injection::OwnerEntryCount;

// Offers set the wake event; this look only makes up for a wake that a loader ending halfway lost.
constexpr DWORD FallbackLookMs = 5000;
// How often a load that no loader has offered yet looks whether any loader still stands to offer it.
constexpr DWORD UnofferedLookMs = 250;
// How often the keeper looks again whether a thread still runs the library's code before it leaves.
constexpr DWORD DrainLookMs = 10;
// How long the library, let go by its process, waits for its keeper to end itself.
constexpr DWORD KeeperStopMs = 2000;

// Written by loaders from other processes: read only through volatile accesses, under the table's mutex.
[[gnu::section(".owners"), gnu::used]] volatile injection::OwnerTable OwnerTableOfImage = {
    injection::OwnerTableMagic, 0, 0, 0, 0, 0, {}};

HMODULE Self = nullptr;
// The name every standing loader holds open, made once: the keeper may be ended at any point, so it
// allocates nothing (a thread ended inside the heap would leave its lock held for good).
wchar_t StandingName[128] = {};
// Loaded by a thread that another process started at LoadLibraryW, or by a call a loader queued on a
// thread of ours (marked): a loader's load, which that loader offers once it has landed. A loader that
// ended before it did (or before the load even landed) left that reference to nobody; the keeper takes
// it as its own once no loader stands to offer it.
bool LoadedFromOutside = false;
// Loaded by a call that the process's creator queued on its main thread (marked): nobody offers that
// reference, so it is the keeper's own from the start; the loaders the creator named the child to adopt
// the load, by offers that carry no reference.
bool LoadedByCreator = false;
HANDLE TableMutex = nullptr;
HANDLE WakeEvent = nullptr;
// Set when the process lets the library go while the keeper still waits: the keeper then ends itself
// (see CloseOwnerTable).
HANDLE StopEvent = nullptr;
volatile LONG KeeperEnding = 0;
// Its thread has passed its start under the loader lock, so it runs the keeper's code or will.
volatile LONG KeeperStarted = 0;
HANDLE KeeperThread = nullptr;
DWORD KeeperThreadId = 0;
// The keeper calls little: waits, the table, FreeLibrary.
constexpr SIZE_T KeeperStackBytes = 64 * 1024;

// Ends the keeper's thread without running any more of the library's code: the thread that lets the
// library go waits, under the loader lock, only until this thread has left the image (its end itself
// waits for that lock).
[[noreturn]] void EndKeeper() {
  InterlockedExchange(&KeeperEnding, 1);
  ExitThread(0);
}

class Keeper {
 public:
  // Takes the new offers, drops the owners that let go or ended; true when the library leaves (no offer
  // is taken from then on): none of its owners is left, or its load from outside was never offered
  // and no loader stands to offer it.
  bool Review() {
    // A loader holds the table's lock only for a moment, but one that stopped with it held must not
    // keep the library from being let go.
    HANDLE lockOrStop[] = {TableMutex, StopEvent};
    const DWORD locked = WaitForMultipleObjects(2, lockOrStop, FALSE, INFINITE);
    if (locked == WAIT_OBJECT_0 + 1) EndKeeper();
    if (locked == WAIT_FAILED) return false;
    int extraReferences = 0;
    bool owned = false;
    for (int i = 0; i < OwnerEntryCount; ++i) {
      volatile injection::OwnerEntry& entry = OwnerTableOfImage.entries[i];
      const uint32_t offer = entry.offerSeq;
      const uint32_t release = entry.releaseSeq;
      const auto loader = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(entry.loaderProcess));
      if (offer != 0 && offer != owners_[i].seq) {
        // The first reference an offer carries is kept as the keeper's own, later ones dropped.
        Drop(owners_[i]);
        owners_[i] = {true, offer, loader};
        entry.takenSeq = offer;
        if (entry.carriesReference) {
          if (holdsReference_) ++extraReferences;
          holdsReference_ = true;
        }
        everOwned_ = true;
      }
      Owner& owner = owners_[i];
      if (owner.owning && (release == owner.seq || WaitForSingleObject(owner.loader, 0) != WAIT_TIMEOUT)) Drop(owner);
      owned = owned || owner.owning;
    }
    const bool leave =
        !owned && HasReferenceToLeaveWith() && (everOwned_ || !injection::LoadersStandNamed(StandingName));
    if (leave) OwnerTableOfImage.leaving = 1;
    ReleaseMutex(TableMutex);
    for (; extraReferences > 0; --extraReferences) FreeLibrary(Self);  // never the last: we hold one
    return leave;
  }

  // Until an owner ends or the table changes.
  void Wait() {
    HANDLE handles[2 + OwnerEntryCount];
    DWORD count = 0;
    handles[count++] = WakeEvent;
    handles[count++] = StopEvent;
    for (const Owner& owner : owners_) {
      if (owner.owning) handles[count++] = owner.loader;
    }
    // A handle that cannot be waited on fails the wait; the review drops its owner.
    const DWORD lookMs = !everOwned_ && HasReferenceToLeaveWith() ? UnofferedLookMs : FallbackLookMs;
    const DWORD woken = WaitForMultipleObjects(count, handles, FALSE, lookMs);
    if (woken == WAIT_OBJECT_0 + 1) EndKeeper();
    if (woken == WAIT_FAILED) Sleep(DrainLookMs);
  }

 private:
  // Whether the keeper may leave once nobody owns the library: it holds a reference to leave with, or
  // the load that started the library came from outside and nobody offered it, and that reference
  // becomes the keeper's own. (Otherwise the process loaded the library itself and keeps it.) Before
  // any owner came, it leaves only once no loader stands to come.
  bool HasReferenceToLeaveWith() const { return holdsReference_ || LoadedFromOutside; }

  struct Owner {
    bool owning = false;
    uint32_t seq = 0;  // of the last offer taken at this index
    HANDLE loader = nullptr;
  };

  static void Drop(Owner& owner) {
    if (owner.owning) CloseHandle(owner.loader);
    owner.owning = false;
    owner.loader = nullptr;
  }

  Owner owners_[OwnerEntryCount];
  bool holdsReference_ = LoadedByCreator;
  bool everOwned_ = false;
};

bool RunsOnAThreadStartedAtLoadLibrary() {
  using QueryThread = LONG(NTAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  constexpr int ThreadQuerySetWin32StartAddress = 9;
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  const auto query = ntdll ? reinterpret_cast<QueryThread>(GetProcAddress(ntdll, "NtQueryInformationThread")) : nullptr;
  void* start = nullptr;
  if (!query || !kernel32 ||
      query(GetCurrentThread(), ThreadQuerySetWin32StartAddress, &start, sizeof start, nullptr) < 0) {
    return false;
  }
  return start != nullptr && start == reinterpret_cast<void*>(GetProcAddress(kernel32, "LoadLibraryW"));
}

size_t ImageSize(HMODULE image) {
  const auto* base = reinterpret_cast<const uint8_t*>(image);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  return reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew)->OptionalHeader.SizeOfImage;
}

// The image stays for as long as a thread still runs its code, however long that is.
[[noreturn]] void Leave() {
  hooking::RestoreAllRoutines();
  const size_t size = ImageSize(Self);
  while (!hooking::NoOtherThreadIn(Self, size)) {
    if (WaitForSingleObject(StopEvent, DrainLookMs) == WAIT_OBJECT_0) EndKeeper();  // let go meanwhile
  }
  FreeLibraryAndExitThread(Self, 0);
}

DWORD WINAPI KeeperMain(void*) {
  Keeper keeper;
  while (!keeper.Review()) keeper.Wait();
  Leave();
}

}  // namespace

void OpenOwnerTable(HMODULE self) {
  Self = self;
  TableMutex = CreateMutexW(nullptr, FALSE, nullptr);
  WakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  StopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The keeper runs from the start, waiting: a loader's offer then needs no call into this process, and
  // the process always has a thread waiting in the system, which is where Wine carries out other
  // processes' requests of it (a remote thread, a remote allocation) instead of interrupting whatever a
  // thread of the host is doing. Its thread starts once the loader lets go of its lock.
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
  bool named = false;
  try {
    const std::wstring name = injection::StandingLoadersName(path);
    named = length > 0 && length < MAX_PATH && name.size() < std::size(StandingName);
    if (named) name.copy(StandingName, name.size());
  } catch (...) {
    // Out of memory: no keeper, as without a loader.
  }
  LoadedByCreator = injection::CreatorLoadMarked(path, GetCurrentProcessId());
  LoadedFromOutside = !LoadedByCreator && (RunsOnAThreadStartedAtLoadLibrary() ||
                                           injection::OutsideLoadMarked(path, GetCurrentProcessId()));
  if (TableMutex && WakeEvent && StopEvent && named &&
      (LoadedFromOutside || LoadedByCreator || injection::LoadersStandNamed(StandingName))) {
    KeeperThread = CreateThread(nullptr, KeeperStackBytes, KeeperMain, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                &KeeperThreadId);
  }
  if (!KeeperThread) {
    // Without a keeper no loader hands over: their loads stay plain references of theirs. A keeper ended
    // at unload would take its thread's memory along for good under Wine, in each load of a process that
    // loads the library itself again and again.
    CloseOwnerTable();
    return;
  }
  OwnerTableOfImage.lock = reinterpret_cast<uintptr_t>(TableMutex);
  OwnerTableOfImage.wake = reinterpret_cast<uintptr_t>(WakeEvent);
  OwnerTableOfImage.keeperThread = KeeperThreadId;
  OwnerTableOfImage.image = reinterpret_cast<uintptr_t>(self);  // last: loaders take the table as live
}

void NoteThreadStart() {
  if (KeeperThread && GetCurrentThreadId() == KeeperThreadId) InterlockedExchange(&KeeperStarted, 1);
}

void CloseOwnerTable() {
  OwnerTableOfImage.image = 0;
  if (KeeperThread) {
    // Here while the keeper runs only when it never took a load over (the process loaded the library
    // itself and lets it go), so it holds nothing but a wait. It must not outlive the image. It is asked
    // to end rather than ended from here: under Wine a waiting thread may be busy, for a moment, with
    // what another process asked of this one, and cut off there it would leave the process's memory
    // lock held for good.
    if (KeeperThreadId != GetCurrentThreadId()) {
      bool left = false;
      if (KeeperStarted) {
        SetEvent(StopEvent);
        const size_t size = ImageSize(Self);
        const ULONGLONG end = GetTickCount64() + KeeperStopMs;
        while (!(left = KeeperEnding && !hooking::ThreadRunsIn(KeeperThread, Self, size)) &&
               GetTickCount64() < end) {
          Sleep(1);
        }
      }
      // Not started: it waits at its start for the loader lock that this thread holds, and has run
      // nothing. Otherwise the last resort: it never woke.
      if (!left) {
        TerminateThread(KeeperThread, 0);
        WaitForSingleObject(KeeperThread, 1000);
      }
    }
    CloseHandle(KeeperThread);
    KeeperThread = nullptr;
  }
  for (HANDLE* handle : {&TableMutex, &WakeEvent, &StopEvent}) {
    if (*handle) CloseHandle(*handle);
    *handle = nullptr;
  }
  KeeperEnding = 0;
  KeeperStarted = 0;
}

}  // namespace guardlet
