/*
 * Gives the records one fixed table of live sources: this process's executable name through the
 * hooking layer, and the local clock.
 */
#include "live_record_sources.h"

#include "hooking.h"

namespace guardlet {

namespace {

std::wstring CurrentProcessExeName() {
  wchar_t name[MAX_PATH];
  hooking::ProcessExeName(GetCurrentProcessId(), name, MAX_PATH);
  return name;
}

void CurrentLocalTime(SYSTEMTIME* now) { GetLocalTime(now); }

// Constant-initialised, so the reference handed out is valid from the library's load on, before
// any constructor runs.
constexpr RecordSources Live{CurrentProcessExeName, CurrentLocalTime};

}  // namespace

const RecordSources& LiveRecordSources() { return Live; }

}  // namespace guardlet
