// A worker thread whose body can run pieces of work on the main thread and wait for them. An exception
// that leaves the body is kept in FatalException, never passed across the thread's boundary.
#pragma once
#include <windows.h>

#include <exception>
#include <functional>

namespace winui {

class Thread {
 public:
  explicit Thread(std::function<void(Thread&)> body);
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  // Waits for the thread.
  ~Thread();

  void Start();
  void WaitFor();
  bool Finished() const;
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  std::exception_ptr FatalException() const { return fatal_; }

  // Runs fn on the main thread and waits (see Application::Synchronize).
  static void Synchronize(const std::function<void()>& fn);
  // Starts a thread that frees itself when its body returns.
  static void StartDetached(std::function<void()> body);

 private:
  static DWORD WINAPI Entry(void* self);
  std::function<void(Thread&)> body_;
  HANDLE handle_ = nullptr;
  volatile bool terminated_ = false;
  std::exception_ptr fatal_;
};

}  // namespace winui
