// The records' view of the process around them, from the hooking layer and the system clock.
#pragma once
#include "records.h"

namespace guardlet {

const RecordSources& LiveRecordSources();

}  // namespace guardlet
