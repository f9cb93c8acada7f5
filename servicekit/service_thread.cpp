#include "service_thread.h"

#include <chrono>
#include <exception>
#include <thread>

namespace servicekit {
namespace {

// Runs one handler; a failure inside it is logged with the framework's own text and reported back.
template <typename Handler>
bool RunHandler(Service& service, const char* what, Handler handler) {
  try {
    handler();
    return true;
  } catch (const std::exception& failure) {
    service.LogServiceMessage(service.Name() + " " + what + " failed: " + failure.what(), EVENTLOG_ERROR_TYPE);
  } catch (...) {
    service.LogServiceMessage(service.Name() + " " + what + " failed.", EVENTLOG_ERROR_TYPE);
  }
  return false;
}

// While a handler runs, repeats its pending state with a fresh check point every second, so that the
// control manager does not give up on a loading that takes longer than the wait hint.
class PendingPulse {
 public:
  PendingPulse(StatusReporter& reporter, DWORD state)
      : pulse_([this, &reporter, state] {
          std::unique_lock lock(mutex_);
          while (!ended_.wait_for(lock, PendingPulseInterval, [this] { return done_; }))
            reporter.Report(state, 0, PendingWaitHintMs, NO_ERROR);
        }) {}
  ~PendingPulse() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_one();
    pulse_.join();
  }
  PendingPulse(const PendingPulse&) = delete;
  PendingPulse& operator=(const PendingPulse&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread pulse_;  // last: starts once the members above exist
};

}  // namespace

DWORD ServiceThread::DispatchControlCode(DWORD control) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN: {
      std::lock_guard lock(mutex_);
      controls_.push_back(control);
      posted_.notify_one();
      return NO_ERROR;
    }
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

DWORD ServiceThread::NextControl() {
  std::unique_lock lock(mutex_);
  posted_.wait(lock, [this] { return !controls_.empty(); });
  DWORD control = controls_.front();
  controls_.pop_front();
  return control;
}

void ServiceThread::Run(Service& service, StatusReporter& reporter) {
  reporter.Report(SERVICE_START_PENDING, 0, PendingWaitHintMs, NO_ERROR);
  bool started = true;
  if (!RunHandler(service, "start", [&] {
        PendingPulse pulse(reporter, SERVICE_START_PENDING);
        service.OnStart(started);
      })) {
    reporter.Report(SERVICE_STOPPED, 0, 0, ERROR_EXCEPTION_IN_SERVICE);
    return;
  }
  if (!started) {
    reporter.Report(SERVICE_STOPPED, 0, 0, NO_ERROR);
    return;
  }
  reporter.Report(SERVICE_RUNNING, ControlsAcceptedWhileRunning, 0, NO_ERROR);
  for (;;) {
    if (NextControl() == SERVICE_CONTROL_SHUTDOWN) break;
    reporter.Report(SERVICE_STOP_PENDING, 0, PendingWaitHintMs, NO_ERROR);
    bool stopped = true;
    if (!RunHandler(service, "stop", [&] {
          PendingPulse pulse(reporter, SERVICE_STOP_PENDING);
          service.OnStop(stopped);
        })) {
      reporter.Report(SERVICE_STOPPED, 0, 0, ERROR_EXCEPTION_IN_SERVICE);
      return;
    }
    if (stopped) break;
    reporter.Report(SERVICE_RUNNING, ControlsAcceptedWhileRunning, 0, NO_ERROR);
  }
  reporter.Report(SERVICE_STOPPED, 0, 0, NO_ERROR);
}

}  // namespace servicekit
