#include "services_rules.h"

#include "text_rules.h"

namespace bootwise {
namespace {

// Cuts the program out of a command line: drops a leading quote, then ends before the next quote, or
// right after the first ".exe", or at the first blank (adding `blankCutSuffix`).
std::string ProgramPath(std::string_view commandLine, const char* blankCutSuffix) {
  std::string p(TrimControls(commandLine));
  if (p.empty()) return p;
  if (p[0] == '"') p = std::string(TrimControls(std::string_view(p).substr(1)));
  if (size_t quote = p.find('"'); quote != std::string::npos) return p.substr(0, quote);
  if (size_t exe = p.find(".exe"); exe != std::string::npos) return p.substr(0, exe + 4);
  if (size_t blank = p.find(' '); blank != std::string::npos) return p.substr(0, blank) + blankCutSuffix;
  return p;
}

}  // namespace

std::string ServiceStateText(const SERVICE_STATUS* status) {
  if (!status) return "Unknown";
  switch (status->dwCurrentState) {
    case SERVICE_PAUSED: return "Paused";
    case SERVICE_RUNNING: return "Running";
    default: return "Stopped";
  }
}

std::string StartTypeText(DWORD startType) {
  switch (startType) {
    case SERVICE_DISABLED: return "Disabled";
    case SERVICE_DEMAND_START: return "Manual";
    default: return "Automatic";
  }
}

std::string VersionCheckPath(std::string_view commandLine) { return ProgramPath(commandLine, ".exe"); }

std::string PropertiesPath(std::string_view commandLine) {
  return ProgramPath(LowerAscii<char>(TrimControls(commandLine)), "");
}

ServiceButtons ServiceButtonsFor(bool enable, const ServiceRow* row) {
  if (!enable || !row || !IsFullRow(*row) || IsGuardServiceRow(*row)) return {};
  if (row->subItems[CellStartupType] == "Disabled") return {false, false, false, true};
  if (row->subItems[CellStatus] == "Running") return {false, true, true, true};
  return {true, false, false, true};
}

}  // namespace bootwise
