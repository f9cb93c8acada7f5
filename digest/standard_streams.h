// The console tool's use of its standard streams, with failures reported as the run time would.
#pragma once
#include <windows.h>
#include <string_view>

namespace hashkin {

// Writes all of `text` to the handle; false with the system error code when the stream fails.
bool WriteAll(HANDLE stream, std::string_view text, DWORD& error);

// Reads and discards input up to and including the next line feed, or up to the end of input (a
// closed pipe counts as the end); false with the system error code when the stream fails.
bool DiscardInputLine(HANDLE stream, DWORD& error);

// The run time's general failure report on standard error for a failed standard stream.
void ReportStreamFailure(const char* streamName, DWORD error);

}  // namespace hashkin
