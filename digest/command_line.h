// The program's file argument, taken from its command line.
#pragma once
#include <string>
#include <string_view>

namespace hashkin {

// The first argument after the program name, empty when there is none. Arguments are separated by
// blanks and control characters; double quotes group blanks into one argument and are removed. A
// backslash is an ordinary character, so "C:\My Folder\" names the folder.
std::string FirstArgument(std::string_view commandLine);

}  // namespace hashkin
