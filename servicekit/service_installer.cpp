#include "service_installer.h"

#include <vector>

namespace servicekit {
namespace {

class ScHandle {
 public:
  explicit ScHandle(SC_HANDLE handle) : handle_(handle) {}
  ~ScHandle() {
    if (handle_) CloseServiceHandle(handle_);
  }
  ScHandle(const ScHandle&) = delete;
  ScHandle& operator=(const ScHandle&) = delete;
  SC_HANDLE get() const { return handle_; }

 private:
  SC_HANDLE handle_;
};

}  // namespace

std::string QuotedProgramPath() {
  std::vector<char> path(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      std::string quoted = "\"";
      quoted.append(path.data(), length);
      return quoted += '"';
    }
    path.resize(path.size() * 2);
  }
}

DWORD InstallService(const Service& service, const std::string& imagePath) {
  ScHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
  if (!manager.get()) return GetLastError();
  ScHandle created(CreateServiceA(manager.get(), service.Name().c_str(), service.DisplayName().c_str(),
                                  SERVICE_QUERY_STATUS, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                                  SERVICE_ERROR_NORMAL, imagePath.c_str(), nullptr, nullptr, nullptr,
                                  nullptr, nullptr));
  return created.get() ? NO_ERROR : GetLastError();
}

DWORD UninstallService(const Service& service) {
  ScHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager.get()) return GetLastError();
  ScHandle existing(OpenServiceA(manager.get(), service.Name().c_str(), DELETE));
  if (!existing.get()) return GetLastError();
  return DeleteService(existing.get()) ? NO_ERROR : GetLastError();
}

}  // namespace servicekit
