// Which file a startup command names, for its icon and its properties sheet.
#pragma once
#include <string>
#include <string_view>

namespace bootwise {

// The lower-case program (or, for "rundll32.exe", library) path cut out of a Run value's data.
std::wstring IconPathFromCommand(std::wstring_view command);

}  // namespace bootwise
