// Helper programs that a loading test starts and that run until the test ends with them, and the named
// events they answer on.
#pragma once
#include <windows.h>

#include <string>

namespace injection_test {

class HelperProcess {
 public:
  explicit HelperProcess(std::string commandLine, DWORD creationFlags = 0) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, creationFlags, nullptr, nullptr, &startup,
                   &info_);
  }
  ~HelperProcess() {
    if (!info_.hProcess) return;
    TerminateProcess(info_.hProcess, 0);
    WaitForSingleObject(info_.hProcess, 5000);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;
  DWORD id() const { return info_.dwProcessId; }
  HANDLE handle() const { return info_.hProcess; }
  HANDLE mainThread() const { return info_.hThread; }
  DWORD mainThreadId() const { return info_.dwThreadId; }
  bool Running() const { return info_.hProcess && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }

 private:
  PROCESS_INFORMATION info_{};
};

// A named event of the test process, for its helpers to open.
class NamedEvent {
 public:
  explicit NamedEvent(const std::string& role)
      : name_("injection_test." + role + "." + std::to_string(GetCurrentProcessId())),
        event_(CreateEventA(nullptr, TRUE, FALSE, name_.c_str())) {}
  ~NamedEvent() { CloseHandle(event_); }
  NamedEvent(const NamedEvent&) = delete;
  NamedEvent& operator=(const NamedEvent&) = delete;
  const std::string& name() const { return name_; }
  HANDLE handle() const { return event_; }

 private:
  std::string name_;
  HANDLE event_;
};

}  // namespace injection_test
