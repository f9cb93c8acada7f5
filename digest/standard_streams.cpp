#include "standard_streams.h"

#include <cstring>
#include <string>

namespace hashkin {

bool WriteAll(HANDLE stream, std::string_view text, DWORD& error) {
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(stream, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
      error = GetLastError();
      return false;
    }
    text.remove_prefix(written);
  }
  return true;
}

bool DiscardInputLine(HANDLE stream, DWORD& error) {
  char buffer[128];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(stream, buffer, sizeof buffer, &got, nullptr)) {
      error = GetLastError();
      return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF;
    }
    if (got == 0 || std::memchr(buffer, '\n', got)) return true;
  }
}

void ReportStreamFailure(const char* streamName, DWORD error) {
  std::string report = "I/O error " + std::to_string(error) + " on " + streamName + "\r\n";
  DWORD ignored = 0;
  WriteAll(GetStdHandle(STD_ERROR_HANDLE), report, ignored);
}

}  // namespace hashkin
