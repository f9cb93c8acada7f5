#include "service_application.h"

#include <string>
#include <string_view>
#include <vector>

#include "service_installer.h"

namespace servicekit {
namespace {

// The dispatcher's callbacks carry no context: this is the one application being served.
ServiceApplication* servedApplication = nullptr;

class ControlManagerStatus : public StatusReporter {
 public:
  explicit ControlManagerStatus(SERVICE_STATUS_HANDLE handle) : handle_(handle) {}

  void Report(DWORD state, DWORD controlsAccepted, DWORD waitHintMs, DWORD exitCode) override {
    bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = controlsAccepted;
    status.dwWin32ExitCode = exitCode;
    status.dwCheckPoint = pending ? ++checkPoint_ : 0;
    status.dwWaitHint = waitHintMs;
    SetServiceStatus(handle_, &status);
  }

 private:
  SERVICE_STATUS_HANDLE handle_;
  DWORD checkPoint_ = 0;
};

}  // namespace

int ServiceApplication::Run(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  Switches switches = ParseSwitches(arguments);
  if (switches.install) return Install(switches.silent);
  if (switches.uninstall) return Uninstall(switches.silent);
  return Serve();
}

int ServiceApplication::Install(bool silent) {
  return Conclude(InstallService(service_, QuotedProgramPath()), "Service installed successfully.",
                "could not be installed", silent);
}

int ServiceApplication::Uninstall(bool silent) {
  return Conclude(UninstallService(service_), "Service uninstalled successfully.", "could not be uninstalled",
                silent);
}

int ServiceApplication::Conclude(DWORD error, const char* done, const char* failed, bool silent) {
  if (error == NO_ERROR) {
    if (!silent) MessageBoxA(nullptr, done, service_.DisplayName().c_str(), MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  // An unattended install shows no box: the failure goes to the event log and the exit code.
  std::string text = "Service \"" + service_.DisplayName() + "\" " + failed + ": " + SystemErrorText(error);
  if (silent) service_.LogServiceMessage(text, EVENTLOG_ERROR_TYPE);
  else MessageBoxA(nullptr, text.c_str(), service_.DisplayName().c_str(), MB_OK | MB_ICONERROR);
  return static_cast<int>(error);
}

int ServiceApplication::Serve() {
  servedApplication = this;
  std::string name = service_.Name();
  SERVICE_TABLE_ENTRYA table[] = {{name.data(), &ServiceApplication::ServiceMain}, {nullptr, nullptr}};
  if (StartServiceCtrlDispatcherA(table)) return 0;
  DWORD error = GetLastError();
  service_.LogServiceMessage(SystemErrorText(error), EVENTLOG_ERROR_TYPE);
  return static_cast<int>(error);
}

void WINAPI ServiceApplication::ServiceMain(DWORD, LPSTR*) {
  ServiceApplication& application = *servedApplication;
  try {
    SERVICE_STATUS_HANDLE handle = RegisterServiceCtrlHandlerExA(
        application.service_.Name().c_str(), &ServiceApplication::ServiceController, &application.thread_);
    if (!handle) {
      application.service_.LogServiceMessage(SystemErrorText(GetLastError()), EVENTLOG_ERROR_TYPE);
      return;
    }
    ControlManagerStatus status(handle);
    application.thread_.Run(application.service_, status);
  } catch (...) {
    // Nothing may unwind into the dispatcher; the handlers' own failures are logged by Run.
  }
}

DWORD WINAPI ServiceApplication::ServiceController(DWORD control, DWORD, void*, void* context) {
  try {
    return static_cast<ServiceThread*>(context)->DispatchControlCode(control);
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace servicekit
