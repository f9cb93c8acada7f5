// The computer's Win32 services through the service control manager: the list and the controls. Each
// routine opens its own connection (an empty machine name is this computer) and closes what it opens.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "services_rules.h"

namespace bootwise {

// Hands one row per enumerated service to `addRow`, in the manager's order (the services list's fill).
// False only when the manager cannot be opened with full access (then no row is added).
bool EnumerateServiceRows(const std::string& machine, DWORD serviceType, DWORD serviceState,
                          const std::function<void(ServiceRow&&)>& addRow);

// The key name of the service with that display name; empty on any failure.
std::string LookupServiceKeyName(const std::string& machine, const std::string& displayName);

// A start or stop waits at most this long in all for the service to reach its target state, and pauses
// at least this long between two status queries when the service gives no wait hint.
inline constexpr DWORD ServiceWaitLimitMs = 30000;
inline constexpr DWORD ServiceShortestPauseMs = 100;

// True when the service reached SERVICE_RUNNING.
bool StartServiceAndWait(const std::string& machine, const std::string& keyName);
// True when the service reached SERVICE_STOPPED (also when it was already stopped).
bool StopServiceAndWait(const std::string& machine, const std::string& keyName);
// True when the manager accepted the new start type.
bool ChangeServiceStartType(const std::string& machine, const std::string& keyName, DWORD startType);

}  // namespace bootwise
