// Cross-process calls that finish only when the other process services them: under Wine, allocating,
// freeing or querying its memory and starting a thread in it wait for the process itself, and one that
// is stopped never does. Each such call runs on a pool thread of this process that the caller waits for
// at most a bound, so that one process can hold up only that thread, never the loader.
#pragma once
#include <windows.h>

#include <functional>

namespace injection {

class BoundedStep {
 public:
  // The step gets its own handle of the process; `givenUp` turns true once the caller stopped waiting,
  // so that a step finishing late can leave out what no longer serves.
  using Step = std::function<void(HANDLE process, const volatile LONG& givenUp)>;
  using Undo = std::function<void(HANDLE process)>;

  // Starts step at once; undoLate runs after it, on the same thread, when the caller gave up on it.
  // `process` is duplicated for them.
  BoundedStep(HANDLE process, Step step, Undo undoLate = {});
  // Gives up on a step still running.
  ~BoundedStep();
  BoundedStep(const BoundedStep&) = delete;
  BoundedStep& operator=(const BoundedStep&) = delete;

  // True when the step finished by the deadline (its results may be read then). Otherwise the step is
  // given up on: it goes on alone, undoes itself once finished, and until then StepOutstanding tells
  // about its process. A step that could not start never finishes.
  bool FinishedBy(ULONGLONG deadline);

 private:
  struct Shared;
  Shared* shared_ = nullptr;  // shared with the step's run
  bool started_ = false;
  bool settled_ = false;
  bool finished_ = false;
};

// Runs step within timeoutMs; true when it finished in time (see BoundedStep).
bool RunBounded(HANDLE process, DWORD timeoutMs, BoundedStep::Step step, BoundedStep::Undo undoLate = {});

// Whether a step given up on still runs against the process: nothing more is asked of it until then. The
// step holds a handle of the process, so its id cannot pass to another process meanwhile.
bool StepOutstanding(DWORD processId);

}  // namespace injection
