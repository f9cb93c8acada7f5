// Entries of the Application event log, through a sink that tests can replace.
#pragma once
#include <windows.h>

#include <string>

namespace servicekit {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // One entry whose only insertion string is `text`; never throws.
  virtual void Write(const std::string& text, WORD eventType, WORD category, DWORD eventId) = 0;
};

// The system's event log. The source is registered at the first entry; no message file is registered
// for it, so viewers show the text as the entry's only insertion string.
class SystemEventLog : public EventSink {
 public:
  explicit SystemEventLog(std::string source) : source_(std::move(source)) {}
  ~SystemEventLog() override;
  SystemEventLog(const SystemEventLog&) = delete;
  SystemEventLog& operator=(const SystemEventLog&) = delete;

  void Write(const std::string& text, WORD eventType, WORD category, DWORD eventId) override;

 private:
  std::string source_;
  HANDLE handle_ = nullptr;
};

// The system's message text for a Win32 error code, without the trailing line break.
std::string SystemErrorText(DWORD error);

}  // namespace servicekit
