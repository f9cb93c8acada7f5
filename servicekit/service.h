// The service object: its names, its start and stop handlers and its event log.
#pragma once
#include <windows.h>

#include <string>

#include "event_log.h"

namespace servicekit {

// One Win32 service of its own process. Installed to start automatically under the local system
// account; accepts stop and shutdown while running, never pause or continue.
class Service {
 public:
  // `name` is the service name, also the event source.
  Service(std::string name, std::string displayName);
  virtual ~Service() = default;
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  const std::string& Name() const { return name_; }
  const std::string& DisplayName() const { return displayName_; }

  // Runs on the service thread while the start is pending; `started` comes in true, and false ends
  // the service at once.
  virtual void OnStart(bool& started) = 0;
  // Runs on the service thread when a stop request arrives; `stopped` comes in true, and false keeps
  // the service running. A system shutdown ends the service without calling it.
  virtual void OnStop(bool& stopped) = 0;

  // One event-log entry with `text` as its only insertion string.
  void LogServiceMessage(const std::string& text, WORD eventType, WORD category = 0, DWORD eventId = 0);
  // Sends the entries elsewhere (tests); nullptr restores the system's event log.
  void SetEventSink(EventSink* sink) { sink_ = sink ? sink : &systemLog_; }

 private:
  std::string name_;
  std::string displayName_;
  SystemEventLog systemLog_;
  EventSink* sink_;
};

}  // namespace servicekit
