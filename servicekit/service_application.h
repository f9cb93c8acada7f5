// The service program's application: installs or removes its service as the command line asks, or
// serves it for the service control manager until it ends.
#pragma once
#include <windows.h>

#include "service.h"
#include "service_thread.h"
#include "switches.h"

namespace servicekit {

class ServiceApplication {
 public:
  explicit ServiceApplication(Service& service) : service_(service) {}
  ServiceApplication(const ServiceApplication&) = delete;
  ServiceApplication& operator=(const ServiceApplication&) = delete;

  // "/install" or "/uninstall" (with "/silent": no message boxes; a failure then goes to the event
  // log), otherwise serving. Returns the process exit code: 0 or the system's error code.
  int Run(int argc, char** argv);

 private:
  int Install(bool silent);
  int Uninstall(bool silent);
  // The outcome of installing or uninstalling: a box (none when silent) and the exit code.
  int Conclude(DWORD error, const char* done, const char* failed, bool silent);
  int Serve();

  static void WINAPI ServiceMain(DWORD argc, LPSTR* argv);
  static DWORD WINAPI ServiceController(DWORD control, DWORD eventType, void* eventData, void* context);

  Service& service_;
  ServiceThread thread_;
};

}  // namespace servicekit
