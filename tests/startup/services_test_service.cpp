// A service of the tests' own: starts and stops through pending states with check points and wait
// hints, pauses and continues. With "--fail-start" on its command line it gives up while starting.
#include <windows.h>

#include <cstring>

namespace {

SERVICE_STATUS_HANDLE g_statusHandle = nullptr;
SERVICE_STATUS g_status{};
HANDLE g_stopRequested = nullptr;

void Report(DWORD state, DWORD checkPoint = 0, DWORD waitHint = 0, DWORD exitCode = NO_ERROR) {
  g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  g_status.dwCurrentState = state;
  g_status.dwControlsAccepted =
      state == SERVICE_RUNNING || state == SERVICE_PAUSED ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE : 0;
  g_status.dwWin32ExitCode = exitCode;
  g_status.dwServiceSpecificExitCode = 0;
  g_status.dwCheckPoint = checkPoint;
  g_status.dwWaitHint = waitHint;
  SetServiceStatus(g_statusHandle, &g_status);
}

DWORD WINAPI Handler(DWORD control, DWORD, void*, void*) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
      Report(SERVICE_STOP_PENDING, 1, 300);
      SetEvent(g_stopRequested);
      return NO_ERROR;
    case SERVICE_CONTROL_PAUSE:
      Report(SERVICE_PAUSED);
      return NO_ERROR;
    case SERVICE_CONTROL_CONTINUE:
      Report(SERVICE_RUNNING);
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI ServiceMain(DWORD, char** arguments) {
  g_statusHandle = RegisterServiceCtrlHandlerExA(arguments[0], Handler, nullptr);
  if (!g_statusHandle) return;
  if (std::strstr(GetCommandLineA(), "--fail-start")) {
    // Gives up before reporting any progress: the check point never moves.
    Sleep(200);
    Report(SERVICE_STOPPED, 0, 0, ERROR_SERVICE_SPECIFIC_ERROR);
    return;
  }
  Report(SERVICE_START_PENDING, 1, 300);
  Sleep(150);
  Report(SERVICE_START_PENDING, 2, 300);
  Sleep(150);
  Report(SERVICE_RUNNING);
  WaitForSingleObject(g_stopRequested, INFINITE);
  Sleep(150);
  Report(SERVICE_STOPPED);
}

}  // namespace

int main() {
  g_stopRequested = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  char name[] = "";  // own process: the name is not looked at
  SERVICE_TABLE_ENTRYA table[] = {{name, ServiceMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherA(table) ? 0 : 1;
}
