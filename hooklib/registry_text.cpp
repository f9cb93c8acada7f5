#include "registry_text.h"

namespace guardlet {

namespace {

// Reads a value whole, even if it grows between asking its size and reading it.
std::string QueryTextValue(HKEY key, const char* valueName) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
    if (type != REG_SZ && type != REG_EXPAND_SZ) return {};
    std::string data(size + 1, '\0');
    DWORD got = size;
    LONG rc = RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got);
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
    data.resize(got < size ? got : size);
    data.resize(data.find('\0') == std::string::npos ? data.size() : data.find('\0'));
    return data;
  }
  return {};
}

}  // namespace

std::string ReadRegString(HKEY root, const char* keyPath, const char* valueName) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
  std::string text;
  try {
    text = QueryTextValue(key, valueName);
  } catch (...) {
    text.clear();
  }
  RegCloseKey(key);
  return text;
}

bool WriteRegString(HKEY root, const char* keyPath, const char* valueName, std::string_view text) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(root, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  bool stored = false;
  try {
    std::string data(text);
    data.push_back('\0');
    stored = RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                            static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
  } catch (...) {
    stored = false;
  }
  RegCloseKey(key);
  return stored;
}

}  // namespace guardlet
