// The services list's rows and the rules read from them: cell texts, the files that a service's command
// line names, the Microsoft test and which buttons a row allows.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace bootwise {

// The product's guard service, out of reach of every service control (display and key name alike).
inline constexpr char GuardServiceName[] = "Sentrel";

inline constexpr int ImageMicrosoftService = 3;
inline constexpr int ImageOtherService = 6;

inline constexpr char CanNotOpenService[] = "Can not open service!";
inline constexpr char CanNotGetInformation[] = "Can not get information!";
inline constexpr char CanNotQueryInformation[] = "Can not query information!";

// Sub-item positions of a full row.
enum ServiceCell : size_t { CellPath = 0, CellStatus = 1, CellStartupType = 2, CellKeyName = 3, FullRowCells = 4 };

struct ServiceRow {
  std::string caption;  // the display name
  int image = ImageMicrosoftService;
  std::vector<std::string> subItems;  // fewer than FullRowCells when the configuration was not read
};

inline bool IsFullRow(const ServiceRow& row) { return row.subItems.size() >= FullRowCells; }
// Recognised by the caption alone, compared exactly.
inline bool IsGuardServiceRow(const ServiceRow& row) { return row.caption == GuardServiceName; }

// "Running", "Paused", "Stopped" (every other state, pending ones included) or, without a status, "Unknown".
std::string ServiceStateText(const SERVICE_STATUS* status);
// "Disabled", "Manual" or "Automatic" (automatic, boot and system start).
std::string StartTypeText(DWORD startType);

// The executable whose copyright the Microsoft test reads: keeps the case, and a cut at a blank gets ".exe".
std::string VersionCheckPath(std::string_view commandLine);
// The file whose properties a double click opens: lower-cased, and nothing is appended.
std::string PropertiesPath(std::string_view commandLine);
// The copyright text of a Microsoft file, compared with case.
inline bool IsMicrosoftCopyright(std::string_view copyright) {
  return copyright.find("Microsoft Corp") != std::string_view::npos;
}

struct ServiceButtons {
  bool start = false, stop = false, restart = false, changeStartupMode = false;
  bool operator==(const ServiceButtons&) const = default;
};
// The enabled state of the four service buttons for the selected row (null: none).
ServiceButtons ServiceButtonsFor(bool enable, const ServiceRow* row);

}  // namespace bootwise
