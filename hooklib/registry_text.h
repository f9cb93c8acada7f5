// Text values under HKEY_LOCAL_MACHINE, opened for one operation and closed at once, through the wide
// registry calls: names and data are the registry's own UTF-16 text, never a code-page copy of it.
#pragma once
#include <windows.h>
#include <string>
#include <string_view>

namespace guardlet {

// The value's characters up to its first NUL; empty when the key or value is missing, the value is not
// REG_SZ/REG_EXPAND_SZ (read unexpanded), or anything fails. Opens read-only so that processes without
// write rights to the machine hive still see the user's verdicts. Never throws.
std::wstring ReadRegString(HKEY root, const wchar_t* keyPath, const wchar_t* valueName);

// Stores every character of `text` (NULs inside included) plus a terminating NUL as REG_SZ, creating the
// key and its parents when missing. False when the key can be neither opened nor created or the store fails.
bool WriteRegString(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, std::wstring_view text);

}  // namespace guardlet
