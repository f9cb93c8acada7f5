// Judging a hook installation or password-field request by the module that made it.
#pragma once
#include <windows.h>

#include "records.h"

namespace guardlet {

// Looks the caller's module path up in the list; a program not yet judged goes through CheckAndRecord
// with detectionCode. Stores each verdict in DecisionState and returns the last. Keeps the last-error
// value; never throws (a failure inside passes the call: VerdictAllowed).
Verdict JudgeCaller(HMODULE callerModule, const char* detectionCode);

}  // namespace guardlet
