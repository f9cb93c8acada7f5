// Registering the service with the service control manager and removing it again.
#pragma once
#include <windows.h>

#include <string>

#include "service.h"

namespace servicekit {

// The running program's full path in quotes, so that a folder with blanks cannot start another program.
std::string QuotedProgramPath();

// Own process, automatic start, normal error control, the local system account, no dependencies.
// NO_ERROR or the system's error code.
DWORD InstallService(const Service& service, const std::string& imagePath);
DWORD UninstallService(const Service& service);

}  // namespace servicekit
