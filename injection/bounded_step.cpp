#include "bounded_step.h"

#include <algorithm>
#include <map>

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

// Reserved, not committed: the steps call a few system routines only.
constexpr SIZE_T StepStackBytes = 256 * 1024;

}  // namespace

struct BoundedStep::Shared {
  HANDLE process = nullptr;
  DWORD processId = 0;
  Step step;
  Undo undoLate;
  volatile LONG state = Running;
  bool counted = false;  // in Outstanding(), under its lock

  ~Shared() {
    if (process) CloseHandle(process);
  }

  static DWORD WINAPI Main(void* parameter) {
    Shared* shared = static_cast<Shared*>(parameter);
    try {
      shared->step(shared->process, shared->state);
    } catch (...) {
      // Out of memory: the step ends where it stood.
    }
    if (InterlockedCompareExchange(&shared->state, Finished, Running) == Running) return 0;  // the caller's now
    try {
      if (shared->undoLate) shared->undoLate(shared->process);
    } catch (...) {
    }
    AcquireSRWLockExclusive(&outstandingLock);
    if (shared->counted && --Outstanding()[shared->processId] == 0) Outstanding().erase(shared->processId);
    ReleaseSRWLockExclusive(&outstandingLock);
    delete shared;
    return 0;
  }
};

BoundedStep::BoundedStep(HANDLE process, Step step, Undo undoLate) {
  try {
    shared_ = new Shared{nullptr, GetProcessId(process), std::move(step), std::move(undoLate)};
  } catch (...) {
    return;
  }
  if (DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &shared_->process, 0, FALSE,
                      DUPLICATE_SAME_ACCESS)) {
    thread_ = CreateThread(nullptr, StepStackBytes, Shared::Main, shared_, STACK_SIZE_PARAM_IS_A_RESERVATION,
                           nullptr);
  }
}

BoundedStep::~BoundedStep() {
  if (!settled_) FinishedBy(0);
  delete shared_;
  if (thread_) CloseHandle(thread_);
}

bool BoundedStep::FinishedBy(ULONGLONG deadline) {
  if (settled_) return finished_;
  settled_ = true;
  if (!thread_) return finished_ = false;
  ULONGLONG now = GetTickCount64();
  DWORD waitMs = now >= deadline ? 0 : static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, INFINITE - 1));
  if (WaitForSingleObject(thread_, waitMs) != WAIT_OBJECT_0) {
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
    if (givenUp) {
      shared_ = nullptr;  // the step's thread frees it
      return finished_ = false;
    }
    // Finished just now: its results are in place.
  }
  return finished_ = true;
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
