#include "registry_text.h"

namespace guardlet {

namespace {

// The 64-bit view also from the 32-bit build: a 32-bit process would otherwise see SOFTWARE through
// WOW6432Node, and its records, verdicts and injection map would differ from everyone else's.
constexpr REGSAM SharedView = KEY_WOW64_64KEY;

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// The characters up to the first NUL within the data's size (an odd last byte is no character).
std::wstring TextOf(const wchar_t* data, DWORD size) {
  const DWORD characters = size / sizeof(wchar_t);
  DWORD length = 0;
  while (length < characters && data[length] != L'\0') ++length;
  return std::wstring(data, length);
}

// Reads a value whole, even if it grows between asking its size and reading it. A record fits the first
// buffer, so the usual read is a single query.
std::wstring QueryTextValue(HKEY key, const wchar_t* valueName) {
  wchar_t firstTry[512];
  DWORD type = 0, size = sizeof firstTry;
  LONG rc = RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(firstTry), &size);
  if (rc == ERROR_SUCCESS) return IsText(type) ? TextOf(firstTry, size) : std::wstring();
  if (rc != ERROR_MORE_DATA) return {};
  for (int attempt = 0; attempt < 4; ++attempt) {
    size = 0;
    if (RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || !IsText(type)) return {};
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = size;
    rc = RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got);
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS || !IsText(type)) return {};
    return TextOf(data.data(), got < size ? got : size);
  }
  return {};
}

}  // namespace

std::wstring ReadRegString(HKEY root, const wchar_t* keyPath, const wchar_t* valueName) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, keyPath, 0, KEY_QUERY_VALUE | SharedView, &key) != ERROR_SUCCESS) return {};
  std::wstring text;
  try {
    text = QueryTextValue(key, valueName);
  } catch (...) {
    text.clear();
  }
  RegCloseKey(key);
  return text;
}

bool WriteRegString(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, std::wstring_view text) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | SharedView, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  bool stored = false;
  try {
    std::wstring data(text);
    data.push_back(L'\0');
    stored = RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                            static_cast<DWORD>(data.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
  } catch (...) {
    stored = false;
  }
  RegCloseKey(key);
  return stored;
}

}  // namespace guardlet
