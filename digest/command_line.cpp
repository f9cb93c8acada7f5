#include "command_line.h"

namespace hashkin {
namespace {

bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Reads one argument starting at `pos` and moves `pos` past it.
std::string NextArgument(std::string_view line, size_t& pos) {
  while (pos < line.size() && IsSeparator(line[pos])) ++pos;
  std::string argument;
  bool quoted = false;
  for (; pos < line.size() && (quoted || !IsSeparator(line[pos])); ++pos) {
    if (line[pos] == '"')
      quoted = !quoted;
    else
      argument += line[pos];
  }
  return argument;
}

}  // namespace

std::string FirstArgument(std::string_view commandLine) {
  size_t pos = 0;
  NextArgument(commandLine, pos);  // the program name
  return NextArgument(commandLine, pos);
}

}  // namespace hashkin
