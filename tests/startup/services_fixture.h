// Test services of our own, installed in the test prefix's service control manager for one suite.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace services_fixture {

// Path of a file beside the test executable. The module path is cut after its last backslash; with
// no backslash, npos + 1 is 0 and the name alone is returned.
inline std::string BinFile(const std::string& name) {
  char path[MAX_PATH];
  std::string exe(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
  return exe.substr(0, exe.find_last_of('\\') + 1) + name;
}

// Quotes keep a path with blanks as a single program name on a service command line.
inline std::string Quoted(const std::string& path) {
  std::string quoted = "\"";
  quoted += path;
  quoted += '"';
  return quoted;
}

struct TestService {
  // Key name the manager stores the service under; displayName is what the list shows as the
  // caption.
  const char* keyName;
  const char* displayName;
  std::string commandLine;
};

// The services every test here can use; the last three are never started.
inline const TestService& Plain() {
  // Built once, on the first call, and shared by every test that asks for it.
  static const TestService s{"BootwiseTestSvc", "Bootwise Test Service", Quoted(BinFile("services_test_service.exe"))};
  return s;
}
inline const TestService& FailingStart() {
  static const TestService s{"BootwiseFailSvc", "Bootwise Failing Service",
                             Quoted(BinFile("services_test_service.exe")) + " --fail-start"};
  return s;
}
inline const TestService& Guard() {
  // Key and display name are both the guard's name, which the list matches case-sensitively to
  // lock the row.
  static const TestService s{"Sentrel", "Sentrel", Quoted(BinFile("services_test_service.exe"))};
  return s;
}
inline const TestService& MicrosoftCopyright() {
  static const TestService s{"BootwiseMsSvc", "Bootwise Microsoft Copyright", Quoted(BinFile("version_full.dll")) + " -run"};
  return s;
}
inline const TestService& SmallLetters() {
  static const TestService s{"BootwiseSmallSvc", "Bootwise Small Letters", BinFile("version_two_translations.dll")};
  return s;
}

// Owns one SC_HANDLE and closes it on destruction; copying is deleted so it is closed exactly
// once. A null handle is allowed and tests false.
class ServiceHandle {
 public:
  explicit ServiceHandle(SC_HANDLE handle) : handle_(handle) {}
  ~ServiceHandle() { if (handle_) CloseServiceHandle(handle_); }
  ServiceHandle(const ServiceHandle&) = delete;
  ServiceHandle& operator=(const ServiceHandle&) = delete;
  SC_HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  SC_HANDLE handle_;
};

inline SERVICE_STATUS QueryStatus(const char* keyName) {
  SERVICE_STATUS status{};
  // Handles are closed in reverse order of declaration, service before manager.
  ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  ServiceHandle service(OpenServiceA(manager.get(), keyName, SERVICE_QUERY_STATUS));
  // If the service cannot be opened the status stays zero-filled, and state 0 matches no service
  // state.
  if (service) QueryServiceStatus(service.get(), &status);
  return status;
}

// Sends a control straight to the manager, as another program would.
inline bool Control(const char* keyName, DWORD control) {
  ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  // Returns false when the service cannot be opened or refuses the control.
  ServiceHandle service(OpenServiceA(manager.get(), keyName, SERVICE_ALL_ACCESS));
  SERVICE_STATUS status{};
  return service && ControlService(service.get(), control, &status);
}

// Waits until the service reports `state` (a few seconds at most).
inline bool ReachesState(const char* keyName, DWORD state) {
  // 100 polls 50 ms apart: about five seconds before giving up.
  for (int i = 0; i < 100; ++i) {
    if (QueryStatus(keyName).dwCurrentState == state) return true;
    Sleep(50);
  }
  return false;
}

// The start type as the manager keeps it in the registry.
inline DWORD StoredStartType(const char* keyName) {
  // Starts outside the start-type range 0 to 4, so a read that leaves it untouched matches no
  // expected type.
  DWORD value = 0xFFFFFFFF, size = sizeof value;
  RegGetValueA(HKEY_LOCAL_MACHINE, ("SYSTEM\\CurrentControlSet\\Services\\" + std::string(keyName)).c_str(), "Start",
               RRF_RT_REG_DWORD, nullptr, &value, &size);
  return value;
}

// Stops the service if it accepts a stop, waits for it, then deletes it; a missing service is
// skipped. Deletion is attempted even if the wait ran out.
inline void Remove(SC_HANDLE manager, const char* keyName) {
  ServiceHandle service(OpenServiceA(manager, keyName, SERVICE_ALL_ACCESS));
  if (!service) return;
  SERVICE_STATUS status{};
  if (ControlService(service.get(), SERVICE_CONTROL_STOP, &status)) ReachesState(keyName, SERVICE_STOPPED);
  DeleteService(service.get());
}

// Installs the test services (stopped, manual start) for the suite and removes them after it.
class InstalledServices : public testing::Test {
 protected:
  // Index into the five services; nullptr past the end ends the declaration-condition loops below.
  static const TestService* All(size_t i) {
    const TestService* all[] = {&Plain(), &FailingStart(), &Guard(), &MicrosoftCopyright(), &SmallLetters()};
    return i < 5 ? all[i] : nullptr;
  }
  static void SetUpTestSuite() {
    ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    // Creating services needs full manager access; without it the whole suite stops here.
    ASSERT_TRUE(manager);
    for (size_t i = 0; const TestService* s = All(i); ++i) {
      Remove(manager.get(), s->keyName);  // left over from an interrupted run
      // Own-process, demand-start services; leftovers were removed just before, so the name is
      // free.
      ServiceHandle created(CreateServiceA(manager.get(), s->keyName, s->displayName, SERVICE_ALL_ACCESS,
                                           SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                           s->commandLine.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
      ASSERT_TRUE(created) << s->keyName << " error " << GetLastError();
    }
  }
  static void TearDownTestSuite() {
    ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    // Remove tolerates services that were never created.
    for (size_t i = 0; const TestService* s = All(i); ++i) Remove(manager.get(), s->keyName);
  }
};

}  // namespace services_fixture
