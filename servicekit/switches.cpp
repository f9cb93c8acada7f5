#include "switches.h"

namespace servicekit {
namespace {

bool IsSwitch(std::string_view argument, std::string_view name) {
  if (argument.size() != name.size() + 1 || (argument[0] != '-' && argument[0] != '/')) return false;
  argument.remove_prefix(1);
  for (size_t i = 0; i < name.size(); ++i) {
    char c = argument[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != name[i]) return false;
  }
  return true;
}

}  // namespace

Switches ParseSwitches(const std::vector<std::string_view>& arguments) {
  Switches result;
  for (std::string_view argument : arguments) {
    if (IsSwitch(argument, "INSTALL")) result.install = true;
    else if (IsSwitch(argument, "UNINSTALL")) result.uninstall = true;
    else if (IsSwitch(argument, "SILENT")) result.silent = true;
  }
  return result;
}

}  // namespace servicekit
