// The service program's command line: "INSTALL", "UNINSTALL" and "SILENT".
#pragma once
#include <string_view>
#include <vector>

namespace servicekit {

struct Switches {
  bool install = false;
  bool uninstall = false;
  bool silent = false;
};

// A switch is "-" or "/" followed by its whole name in any letter case; anything else is ignored.
Switches ParseSwitches(const std::vector<std::string_view>& arguments);

}  // namespace servicekit
