#include "live_record_sources.h"

#include "hooking.h"

namespace guardlet {

namespace {

std::string CurrentProcessExeName() {
  char name[MAX_PATH];
  hooking::ProcessExeName(GetCurrentProcessId(), name, sizeof name);
  return name;
}

void CurrentLocalTime(SYSTEMTIME* now) { GetLocalTime(now); }

constexpr RecordSources Live{CurrentProcessExeName, CurrentLocalTime};

}  // namespace

const RecordSources& LiveRecordSources() { return Live; }

}  // namespace guardlet
