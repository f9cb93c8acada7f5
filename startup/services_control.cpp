/*
 * Lists, queries and controls Windows services through the service control manager of the local or
 * a named machine, using the ANSI calls. Each public call opens its own manager connection, and
 * ServiceHandle closes handles when they leave scope. Enumeration builds a ServiceRow for each
 * service by finding its key name from the display name, then reading its configuration and
 * status. Start and stop send the request, then poll until the wanted state is reached, a failure
 * sign appears or the time limit passes.
 */
#include "services_control.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "version_info.h"

namespace bootwise {
namespace {

struct ServiceHandleCloser {
  void operator()(SC_HANDLE handle) const { CloseServiceHandle(handle); }
};
using ServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, ServiceHandleCloser>;

// An empty machine name means the local machine, since OpenSCManagerA takes null for that.
const char* MachineOrNull(const std::string& machine) { return machine.empty() ? nullptr : machine.c_str(); }

ServiceHandle OpenManager(const std::string& machine, DWORD access) {
  return ServiceHandle(OpenSCManagerA(MachineOrNull(machine), nullptr, access));
}

// Room for 4097 entries; their names share the buffer, so fewer fit in one call.
constexpr DWORD EnumBufferBytes = 4097 * sizeof(ENUM_SERVICE_STATUSA);

void ReadServiceRow(SC_HANDLE manager, const std::string& machine, TGetVersionInfoFromFile& reader,
                    ServiceRow& row) {
  // The service is opened by the key name looked up from its display name, which opens a second
  // manager connection for each row.
  const std::string keyName = LookupServiceKeyName(machine, row.caption);
  ServiceHandle service(OpenServiceA(manager, keyName.c_str(), SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS));
  if (!service) {
    row.subItems = {CanNotOpenService};
    return;
  }
  DWORD needed = 0;
  // The sizing call must fail with ERROR_INSUFFICIENT_BUFFER; a success or any other error means
  // the configuration is reported as unreadable.
  if (QueryServiceConfigA(service.get(), nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    row.subItems = {CanNotGetInformation};
    return;
  }
  std::vector<char> buffer(needed + 1);
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
  if (!QueryServiceConfigA(service.get(), config, needed + 1, &needed)) {
    row.subItems = {CanNotQueryInformation, keyName};
    return;
  }
  const std::string commandLine = config->lpBinaryPathName ? config->lpBinaryPathName : "";
  if (const std::string file = VersionCheckPath(commandLine); !file.empty()) {
    reader.SelectFile(file);
    if (!IsMicrosoftCopyright(reader.ValueOf("LegalCopyright"))) row.image = ImageOtherService;
  }
  SERVICE_STATUS status{};
  const bool queried = QueryServiceStatus(service.get(), &status);
  // A failed status query passes null, leaving the text choice to ServiceStateText.
  row.subItems = {commandLine, ServiceStateText(queried ? &status : nullptr), StartTypeText(config->dwStartType),
                  keyName};
}

// Follows the service's reports until it reaches `targetState`, steps its check point back, stops
// answering or the wait limit has passed. A start that falls back to "stopped" has failed: waiting on
// would only hold the window up.
void WaitForState(SC_HANDLE service, DWORD targetState, SERVICE_STATUS& status) {
  const ULONGLONG deadline = GetTickCount64() + ServiceWaitLimitMs;
  while (status.dwCurrentState != targetState) {
    if (targetState == SERVICE_RUNNING && status.dwCurrentState == SERVICE_STOPPED) return;
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return;
    const DWORD checkPoint = status.dwCheckPoint;
    // Example: a 2000 ms hint with 300 ms left sleeps 300 ms; a hint below the shortest pause is
    // raised to it.
    DWORD pause = status.dwWaitHint < ServiceShortestPauseMs ? ServiceShortestPauseMs : status.dwWaitHint;
    if (pause > deadline - now) pause = static_cast<DWORD>(deadline - now);
    Sleep(pause);
    if (!QueryServiceStatus(service, &status)) return;
    if (status.dwCheckPoint < checkPoint) return;
  }
}

// Opens the service, sends the request and waits. `request` returns whether the manager accepted it.
bool ControlAndWait(const std::string& machine, const std::string& keyName, DWORD serviceAccess,
                    DWORD targetState, const std::function<bool(SC_HANDLE, SERVICE_STATUS&)>& request) {
  // Zero is no service state, so when no status report arrives the result is false.
  SERVICE_STATUS status{};  // no state yet
  ServiceHandle manager = OpenManager(machine, SC_MANAGER_CONNECT);
  if (!manager) return false;
  ServiceHandle service(OpenServiceA(manager.get(), keyName.c_str(), serviceAccess));
  if (!service) return false;
  // Status is queried again after the request, so waiting starts from a fresh report rather than
  // from what the request returned.
  if (request(service.get(), status) && QueryServiceStatus(service.get(), &status))
    WaitForState(service.get(), targetState, status);
  return status.dwCurrentState == targetState;
}

}  // namespace

bool EnumerateServiceRows(const std::string& machine, DWORD serviceType, DWORD serviceState,
                          const std::function<void(ServiceRow&&)>& addRow) {
  ServiceHandle manager = OpenManager(machine, SC_MANAGER_ALL_ACCESS);
  if (!manager) return false;
  std::vector<char> buffer(EnumBufferBytes);
  auto* entries = reinterpret_cast<ENUM_SERVICE_STATUSA*>(buffer.data());
  // One version reader is reused for every row; ReadServiceRow selects each service's file in
  // turn.
  TGetVersionInfoFromFile reader;
  DWORD resume = 0;
  bool more = true;
  // Every service is listed: when more are waiting than the buffer holds, the enumeration goes on.
  while (more) {
    DWORD needed = 0, count = 0;
    // The loop goes on only while the call fails with ERROR_MORE_DATA and returned rows, with
    // resume carrying the position. Any other failure ends the listing with the rows added so far,
    // and the function still returns true.
    more = !EnumServicesStatusA(manager.get(), serviceType, serviceState, entries, EnumBufferBytes, &needed, &count,
                                &resume) &&
           GetLastError() == ERROR_MORE_DATA && count > 0;
    for (DWORD i = 0; i < count; ++i) {
      ServiceRow row;
      row.caption = entries[i].lpDisplayName ? entries[i].lpDisplayName : "";
      ReadServiceRow(manager.get(), machine, reader, row);
      addRow(std::move(row));
    }
  }
  return true;
}

std::string LookupServiceKeyName(const std::string& machine, const std::string& displayName) {
  ServiceHandle manager = OpenManager(machine, SC_MANAGER_CONNECT);
  if (!manager) return {};
  char keyName[256] = {};
  // One byte is held back so the buffer keeps a NUL after the name.
  DWORD length = sizeof keyName - 1;
  if (!GetServiceKeyNameA(manager.get(), displayName.c_str(), keyName, &length)) return {};
  // Not every manager reports the name's own length (Wine's reports more): the name ends at its NUL.
  return std::string(keyName, strnlen(keyName, std::min<size_t>(length, sizeof keyName - 1)));
}

bool StartServiceAndWait(const std::string& machine, const std::string& keyName) {
  return ControlAndWait(machine, keyName, SERVICE_START | SERVICE_QUERY_STATUS, SERVICE_RUNNING,
                        [](SC_HANDLE service, SERVICE_STATUS&) { return StartServiceA(service, 0, nullptr) != 0; });
}

bool StopServiceAndWait(const std::string& machine, const std::string& keyName) {
  return ControlAndWait(
      machine, keyName, SERVICE_STOP | SERVICE_QUERY_STATUS, SERVICE_STOPPED,
      [](SC_HANDLE service, SERVICE_STATUS& status) { return ControlService(service, SERVICE_CONTROL_STOP, &status) != 0; });
}

bool ChangeServiceStartType(const std::string& machine, const std::string& keyName, DWORD startType) {
  ServiceHandle manager = OpenManager(machine, SC_MANAGER_CONNECT);
  if (!manager) return false;
  ServiceHandle service(OpenServiceA(manager.get(), keyName.c_str(), SERVICE_CHANGE_CONFIG));
  if (!service) return false;
  // SERVICE_NO_CHANGE and the null arguments keep every other setting, so only the start type is
  // written.
  return ChangeServiceConfigA(service.get(), SERVICE_NO_CHANGE, startType, SERVICE_NO_CHANGE, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr) != 0;
}

}  // namespace bootwise
