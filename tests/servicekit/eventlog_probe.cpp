// Writes one information and one error entry under the source "Probe" through the system's event log.
#include "event_log.h"

int main() {
  servicekit::SystemEventLog log("Probe");
  log.Write("\r\rProbe information entry", EVENTLOG_INFORMATION_TYPE, 0, 0);
  log.Write("\r\rProbe error entry", EVENTLOG_ERROR_TYPE, 0, 0);
  return 0;
}
