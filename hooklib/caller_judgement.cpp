#include "caller_judgement.h"

#include "keep_last_error.h"
#include "library_state.h"
#include "live_record_sources.h"

namespace guardlet {

Verdict JudgeCaller(HMODULE callerModule, const char* detectionCode) {
  KeepLastError keepLastError;
  try {
    wchar_t modulePath[MAX_PATH];
    ModuleFilePath(callerModule, modulePath);  // the executable's path for code that lies in no module
    Verdict verdict = LookupVerdict(LowerAscii(modulePath));
    DecisionState = verdict;
    if (verdict == VerdictNotJudged) {
      verdict = CheckAndRecord(detectionCode, modulePath, LiveRecordSources()) ? VerdictAllowed : VerdictDenied;
      DecisionState = verdict;
    }
    return verdict;
  } catch (...) {
    return VerdictAllowed;  // out of memory: never disturb the host
  }
}

}  // namespace guardlet
