#include "event_log.h"

namespace servicekit {

SystemEventLog::~SystemEventLog() {
  if (handle_) DeregisterEventSource(handle_);
}

void SystemEventLog::Write(const std::string& text, WORD eventType, WORD category, DWORD eventId) {
  if (!handle_) handle_ = RegisterEventSourceA(nullptr, source_.c_str());
  if (!handle_) return;
  const char* strings[] = {text.c_str()};
  ReportEventA(handle_, eventType, category, eventId, nullptr, 1, 0, strings, nullptr);
}

std::string SystemErrorText(DWORD error) {
  char* buffer = nullptr;
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text = length ? std::string(buffer, length) : "Error " + std::to_string(error);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace servicekit
