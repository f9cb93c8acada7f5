/*
 * Drives servicekit::ServiceThread with a scripted service and records every status report and
 * event-log entry, then compares them with expected sequences. Controls are posted through
 * DispatchControlCode before Run starts, or from another thread while Run waits. Run calls the
 * service's OnStart and OnStop and reports each state through the StatusReporter. ScriptedService
 * answers those handlers from its public fields, and its RecordingSink catches what the thread
 * logs, so a test can check that a failure reaches the log and a normal run logs nothing.
 */
#include "service_thread.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// One status report's four values; the defaulted == lets whole report vectors be compared by
// EXPECT_EQ.
struct Status {
  DWORD state, accepted, waitHint, exitCode;
  bool operator==(const Status&) const = default;
};

// Lets gtest print a mismatched report field by field instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const Status& s) {
  return out << "{state " << s.state << ", accepted " << s.accepted << ", hint " << s.waitHint << ", exit "
             << s.exitCode << "}";
}

class RecordingReporter : public servicekit::StatusReporter {
 public:
  void Report(DWORD state, DWORD accepted, DWORD waitHint, DWORD exitCode) override {
    reports.push_back({state, accepted, waitHint, exitCode});
  }
  std::vector<Status> reports;
};

class RecordingSink : public servicekit::EventSink {
 public:
  void Write(const std::string& text, WORD type, WORD, DWORD) override { entries.push_back({text, type}); }
  std::vector<std::pair<std::string, WORD>> entries;
};

// Answers the handlers as scripted and records the calls.
class ScriptedService : public servicekit::Service {
 public:
  // Points the service's event sink at its own member, so whatever the thread logs for this
  // service lands in sink.entries.
  ScriptedService() : Service("Probe", "Probe service") { SetEventSink(&sink); }
  void OnStart(bool& started) override {
    calls += "start;";
    if (throwOnStart) throw std::runtime_error("no resources");
    Sleep(startMs);
    started = startAnswer;
  }
  void OnStop(bool& stopped) override {
    calls += "stop;";
    // With no scripted answers every stop succeeds; otherwise the answers are used in turn and
    // wrap around, so {false, true} refuses the first stop and accepts the second.
    stopped = stopAnswers.empty() || stopAnswers[stopCount++ % stopAnswers.size()];
  }
  bool startAnswer = true;
  bool throwOnStart = false;
  DWORD startMs = 0;
  std::vector<bool> stopAnswers;
  size_t stopCount = 0;
  std::string calls;
  RecordingSink sink;
};

// Expected reports: both pending states carry a wait hint of 5000 and accept no controls, and of
// these four only Running accepts stop and shutdown.
constexpr DWORD Accepts = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN;
const Status StartPending{SERVICE_START_PENDING, 0, 5000, NO_ERROR};
const Status Running{SERVICE_RUNNING, Accepts, 0, NO_ERROR};
const Status StopPending{SERVICE_STOP_PENDING, 0, 5000, NO_ERROR};
const Status Stopped{SERVICE_STOPPED, 0, 0, NO_ERROR};

struct LifeCase {
  const char* name;
  bool startAnswer;
  std::vector<bool> stopAnswers;
  std::vector<DWORD> controls;
  std::string calls;
  std::vector<Status> reports;
};

TEST(ServiceThread, StatesAndHandlersFollowTheControls) {
  const LifeCase cases[] = {
      {"stop", true, {}, {SERVICE_CONTROL_STOP}, "start;stop;", {StartPending, Running, StopPending, Stopped}},
      {"shutdown skips the stop handler", true, {}, {SERVICE_CONTROL_SHUTDOWN}, "start;",
       {StartPending, Running, Stopped}},
      {"start refused", false, {}, {SERVICE_CONTROL_STOP}, "start;", {StartPending, Stopped}},
      {"stop refused once", true, {false, true}, {SERVICE_CONTROL_STOP, SERVICE_CONTROL_STOP}, "start;stop;stop;",
       {StartPending, Running, StopPending, Running, StopPending, Stopped}},
  };
  for (const LifeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedService service;
    service.startAnswer = c.startAnswer;
    service.stopAnswers = c.stopAnswers;
    servicekit::ServiceThread thread;
    // The controls are queued before Run starts, so Run finds them already waiting; each must be
    // accepted with NO_ERROR. In the refused-stop case the service returns to Running and the
    // second queued stop ends it.
    for (DWORD control : c.controls) EXPECT_EQ(thread.DispatchControlCode(control), static_cast<DWORD>(NO_ERROR));
    RecordingReporter reporter;
    thread.Run(service, reporter);
    EXPECT_EQ(service.calls, c.calls);
    EXPECT_EQ(reporter.reports, c.reports);
    EXPECT_TRUE(service.sink.entries.empty());
  }
}

// A throw from OnStart is caught by Run: there is no Running report, the final Stopped carries
// ERROR_EXCEPTION_IN_SERVICE, and one error entry holds the exception's message.
TEST(ServiceThread, FailureInStartHandlerIsLoggedAndEndsTheService) {
  ScriptedService service;
  service.throwOnStart = true;
  servicekit::ServiceThread thread;
  RecordingReporter reporter;
  thread.Run(service, reporter);
  EXPECT_EQ(reporter.reports,
            (std::vector<Status>{StartPending, {SERVICE_STOPPED, 0, 0, ERROR_EXCEPTION_IN_SERVICE}}));
  ASSERT_EQ(service.sink.entries.size(), 1u);
  EXPECT_NE(service.sink.entries[0].first.find("no resources"), std::string::npos);
  EXPECT_EQ(service.sink.entries[0].second, EVENTLOG_ERROR_TYPE);
}

// A 1500 ms start makes the thread report StartPending a second time before Running; the shutdown
// queued beforehand then ends the run without calling OnStop.
TEST(ServiceThread, SlowStartRepeatsThePendingState) {
  ScriptedService service;
  service.startMs = 1500;
  servicekit::ServiceThread thread;
  thread.DispatchControlCode(SERVICE_CONTROL_SHUTDOWN);
  RecordingReporter reporter;
  thread.Run(service, reporter);
  EXPECT_EQ(reporter.reports, (std::vector<Status>{StartPending, StartPending, Running, Stopped}));
}

// Pause, continue and parameter change are refused with ERROR_CALL_NOT_IMPLEMENTED, while
// interrogate is accepted with NO_ERROR even though it ends nothing.
TEST(ServiceThread, OnlyStopAndShutdownAreTaken) {
  servicekit::ServiceThread thread;
  EXPECT_EQ(thread.DispatchControlCode(SERVICE_CONTROL_PAUSE), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
  EXPECT_EQ(thread.DispatchControlCode(SERVICE_CONTROL_CONTINUE), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
  EXPECT_EQ(thread.DispatchControlCode(SERVICE_CONTROL_PARAMCHANGE), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
  EXPECT_EQ(thread.DispatchControlCode(SERVICE_CONTROL_INTERROGATE), static_cast<DWORD>(NO_ERROR));
}

// Run blocks on the serving thread until the stop posted about 50 ms later arrives; join returns
// only once Run has finished, so the reports are complete when checked.
TEST(ServiceThread, WaitsForAStopPostedFromAnotherThread) {
  ScriptedService service;
  servicekit::ServiceThread thread;
  RecordingReporter reporter;
  std::thread serving([&] { thread.Run(service, reporter); });
  Sleep(50);
  thread.DispatchControlCode(SERVICE_CONTROL_STOP);
  serving.join();
  EXPECT_EQ(service.calls, "start;stop;");
  EXPECT_EQ(reporter.reports.back(), Stopped);
}

}  // namespace
