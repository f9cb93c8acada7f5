// Between the system's UTF-16 text and the 8-bit text of the ANSI code page, in which characters
// outside the code page are lost.
#pragma once
#include <string>

namespace winui {

std::string Narrow(const std::wstring& text);
std::wstring Widen(const std::string& text);

}  // namespace winui
