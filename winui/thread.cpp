/*
 * Runs a Thread's body on a Win32 thread and passes it the Thread itself, so the body can check
 * Terminated. Because the destructor waits before closing the handle, the object outlives its
 * body. A detached thread owns a heap copy of its work and frees it when the work ends.
 */
#include "thread.h"

#include <memory>

#include "application.h"
#include "error.h"

namespace winui {
namespace {

DWORD WINAPI RunDetached(void* param) {
  // The unique_ptr takes ownership of the function allocated by StartDetached and deletes it
  // however the work ends.
  std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(param));
  try {
    (*work)();
  } catch (...) {
    // Nobody waits for a detached thread; its work reports its own failures.
  }
  return 0;
}

}  // namespace

Thread::Thread(std::function<void(Thread&)> body) : body_(std::move(body)) {}

Thread::~Thread() {
  WaitFor();
  if (handle_) CloseHandle(handle_);
}

void Thread::Start() {
  if (handle_) throw Error("The thread has already been started.");
  // Entry receives this, so the object must stay alive while the thread runs, which the
  // destructor's wait ensures.
  handle_ = CreateThread(nullptr, 0, Entry, this, 0, nullptr);
  if (!handle_) throw Error("Cannot start a thread.");
}

void Thread::WaitFor() {
  if (handle_) WaitForSingleObject(handle_, INFINITE);
}

bool Thread::Finished() const { return handle_ && WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0; }

DWORD WINAPI Thread::Entry(void* self) {
  auto* thread = static_cast<Thread*>(self);
  try {
    thread->body_(*thread);
  } catch (...) {
    // FatalException may be read only after the thread has finished.
    thread->fatal_ = std::current_exception();
  }
  return 0;
}

void Thread::Synchronize(const std::function<void()>& fn) { App().Synchronize(fn); }

void Thread::StartDetached(std::function<void()> body) {
  auto* owned = new std::function<void()>(std::move(body));
  HANDLE handle = CreateThread(nullptr, 0, RunDetached, owned, 0, nullptr);
  if (!handle) {
    delete owned;
    throw Error("Cannot start a thread.");
  }
  // Closing the handle only drops this reference; the thread keeps running.
  CloseHandle(handle);
}

}  // namespace winui
