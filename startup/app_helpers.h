// Helpers that several parts of the startup manager share: the one file-icon object and a wait that
// keeps the window alive.
#pragma once
#include <cstdint>
#include <string>

#include "graphics.h"

namespace bootwise {

// Loads icon number 0 of the file into the program's one icon object (replacing what it held) and
// returns that object. It holds no usable icon when the file has none.
const winui::Icon& ExtractFileIcon(const std::wstring& path);

// Returns after about `milliseconds`, handling the window messages that arrive meanwhile. A deadline that
// wraps past the tick counter's range returns at once.
void PumpDelay(std::uint16_t milliseconds);

}  // namespace bootwise
