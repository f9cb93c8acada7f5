// The service's life from start to end on one thread: runs the handlers, reports each state and takes
// the control codes that the control handler hands over from the dispatcher's thread.
#pragma once
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "service.h"

namespace servicekit {

// Where the states go: the service control manager, or a test.
class StatusReporter {
 public:
  virtual ~StatusReporter() = default;
  virtual void Report(DWORD state, DWORD controlsAccepted, DWORD waitHintMs, DWORD exitCode) = 0;
};

inline constexpr DWORD PendingWaitHintMs = 5000;
inline constexpr std::chrono::milliseconds PendingPulseInterval{1000};
inline constexpr DWORD ControlsAcceptedWhileRunning = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN;

class ServiceThread {
 public:
  // Called on the dispatcher's thread: queues stop and shutdown for the service thread and returns at
  // once. Interrogation is answered from the last reported state; every other code is refused.
  DWORD DispatchControlCode(DWORD control);

  // Start pending, OnStart, running (a pending state is repeated every PendingPulseInterval while its
  // handler runs); then each stop request runs OnStop (stop pending) until it lets
  // the service end; a shutdown ends it without OnStop. Never throws: a failure inside a handler is
  // logged as an error entry and ends the service.
  void Run(Service& service, StatusReporter& reporter);

 private:
  DWORD NextControl();

  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<DWORD> controls_;
};

}  // namespace servicekit
