#include "bounded_step.h"

#include <map>

#include "deadline.h"

namespace injection {

namespace {

enum : LONG { Running = 0, GivenUp = 1, Finished = 2 };

// Steps given up on that still run, by process id. Giving up and counting happen under one lock, so that
// a step finishing at that moment never leaves a count behind.
SRWLOCK outstandingLock = SRWLOCK_INIT;
std::map<DWORD, int>& Outstanding() {
  static auto* outstanding = new std::map<DWORD, int>;
  return *outstanding;
}

}  // namespace

// Held by the caller and by the step's run; the last one to let go frees it.
struct BoundedStep::Shared {
  HANDLE process = nullptr;
  DWORD processId = 0;
  Step step;
  Undo undoLate;
  HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  volatile LONG state = Running;
  volatile LONG holders = 2;
  bool counted = false;  // in Outstanding(), under its lock

  ~Shared() {
    if (process) CloseHandle(process);
    if (finished) CloseHandle(finished);
  }
  void Release() {
    if (InterlockedDecrement(&holders) == 0) delete this;
  }

  // On a thread of the system's pool: one that a stopped process holds keeps only itself busy, and the
  // pool starts another for the next step.
  static VOID CALLBACK Run(PTP_CALLBACK_INSTANCE instance, PVOID parameter) {
    CallbackMayRunLong(instance);
    Shared* shared = static_cast<Shared*>(parameter);
    try {
      shared->step(shared->process, shared->state);
    } catch (...) {
      // Out of memory: the step ends where it stood.
    }
    if (InterlockedCompareExchange(&shared->state, Finished, Running) == GivenUp) {
      try {
        if (shared->undoLate) shared->undoLate(shared->process);
      } catch (...) {
      }
      AcquireSRWLockExclusive(&outstandingLock);
      if (shared->counted && --Outstanding()[shared->processId] == 0) Outstanding().erase(shared->processId);
      ReleaseSRWLockExclusive(&outstandingLock);
    }
    SetEvent(shared->finished);
    shared->Release();
  }
};

BoundedStep::BoundedStep(HANDLE process, Step step, Undo undoLate) {
  try {
    shared_ = new Shared{nullptr, GetProcessId(process), std::move(step), std::move(undoLate)};
  } catch (...) {
    return;
  }
  started_ = shared_->finished &&
             DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &shared_->process, 0, FALSE,
                             DUPLICATE_SAME_ACCESS) &&
             TrySubmitThreadpoolCallback(Shared::Run, shared_, nullptr);
  if (!started_) InterlockedDecrement(&shared_->holders);  // the run never comes
}

BoundedStep::~BoundedStep() {
  if (!settled_) FinishedBy(0);
  if (shared_) shared_->Release();
}

bool BoundedStep::FinishedBy(ULONGLONG deadline) {
  if (settled_) return finished_;
  settled_ = true;
  if (!started_) return finished_ = false;
  if (WaitForSingleObject(shared_->finished, RemainingUntil(deadline)) == WAIT_OBJECT_0) return finished_ = true;
  AcquireSRWLockExclusive(&outstandingLock);
  bool givenUp = InterlockedCompareExchange(&shared_->state, GivenUp, Running) == Running;
  if (givenUp) {
    try {
      ++Outstanding()[shared_->processId];
      shared_->counted = true;
    } catch (...) {
      // Out of memory: the process is not kept from further steps.
    }
  }
  ReleaseSRWLockExclusive(&outstandingLock);
  // Not given up on: it finished just now, and its results are in place.
  return finished_ = !givenUp;
}

bool RunBounded(HANDLE process, DWORD timeoutMs, BoundedStep::Step step, BoundedStep::Undo undoLate) {
  BoundedStep bounded(process, std::move(step), std::move(undoLate));
  return bounded.FinishedBy(GetTickCount64() + timeoutMs);
}

bool StepOutstanding(DWORD processId) {
  AcquireSRWLockShared(&outstandingLock);
  bool outstanding = Outstanding().count(processId) != 0;
  ReleaseSRWLockShared(&outstandingLock);
  return outstanding;
}

}  // namespace injection
