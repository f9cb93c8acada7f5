// Holds every other thread of the process still while code is rewritten. Everything that needs memory
// is taken before the first thread stops: a stopped thread may hold the heap lock (and under the
// loader lock no thread may wait for one that cannot run).
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace hooking {

class ThreadFreeze {
 public:
  ThreadFreeze();   // suspends the other threads it can open
  ~ThreadFreeze();  // resumes them
  ThreadFreeze(const ThreadFreeze&) = delete;
  ThreadFreeze& operator=(const ThreadFreeze&) = delete;

  // Asks `move` for every stopped thread's instruction pointer; a different answer is written back.
  // Uses only the stack: safe while the threads are stopped.
  template <typename Move>
  void MoveInstructionPointers(Move move) {
    for (size_t i = 0; i < count_; ++i) {
      CONTEXT context;
      context.ContextFlags = CONTEXT_CONTROL;
      if (!GetThreadContext(threads_[i], &context)) continue;
      const uintptr_t ip = InstructionPointer(context);
      const uintptr_t moved = move(ip);
      if (moved != ip) {
        SetInstructionPointer(context, moved);
        SetThreadContext(threads_[i], &context);
      }
    }
  }

  // Calls visit(thread handle) for every stopped thread; the handles may query information.
  template <typename Visit>
  void VisitStopped(Visit visit) {
    for (size_t i = 0; i < count_; ++i) visit(threads_[i]);
  }

#if defined(__x86_64__)
  static uintptr_t InstructionPointer(const CONTEXT& context) { return context.Rip; }
#else
  static uintptr_t InstructionPointer(const CONTEXT& context) { return context.Eip; }
#endif

 private:
#if defined(__x86_64__)
  static void SetInstructionPointer(CONTEXT& context, uintptr_t ip) { context.Rip = ip; }
#else
  static void SetInstructionPointer(CONTEXT& context, uintptr_t ip) { context.Eip = static_cast<DWORD>(ip); }
#endif
  HANDLE* threads_ = nullptr;
  size_t count_ = 0;
};

}  // namespace hooking
