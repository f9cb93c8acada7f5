// The product's machine-wide registry values as tests read and clear them.
#pragma once
#include <windows.h>

#include <optional>
#include <string>

namespace orvanne_registry {

inline void ClearOrvanne() { RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanne"); }

// Every byte of a value under HKLM, NULs included; none when the key or the value is missing.
inline std::optional<std::string> ReadBytes(const char* keyPath, const std::string& name) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
  std::optional<std::string> result;
  DWORD size = 0;
  if (RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    std::string bytes(size, '\0');
    if (RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(bytes.data()), &size) ==
        ERROR_SUCCESS) {
      bytes.resize(size);
      result = bytes;
    }
  }
  RegCloseKey(key);
  return result;
}

inline void DeleteValue(const char* keyPath, const std::string& name) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueA(key, name.c_str());
  RegCloseKey(key);
}

}  // namespace orvanne_registry
