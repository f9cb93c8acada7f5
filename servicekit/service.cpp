#include "service.h"

namespace servicekit {

Service::Service(std::string name, std::string displayName)
    : name_(std::move(name)), displayName_(std::move(displayName)), systemLog_(name_), sink_(&systemLog_) {}

void Service::LogServiceMessage(const std::string& text, WORD eventType, WORD category, DWORD eventId) {
  sink_->Write(text, eventType, category, eventId);
}

}  // namespace servicekit
