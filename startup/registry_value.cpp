/*
 * RegKey wraps one open registry key, closing it on destruction or before opening another, and
 * values travel as a type plus raw bytes. ValueNames, Read, Write and Delete all act on whichever
 * key is held at that moment. RegText turns a string value's bytes into text.
 */
#include "registry_value.h"

namespace bootwise {

RegKey::~RegKey() { Close(); }

void RegKey::Close() {
  if (key_) RegCloseKey(key_);
  key_ = nullptr;
}

bool RegKey::Open(HKEY root, const std::wstring& path, REGSAM access) {
  // Closing first means a failed open leaves the object holding no key.
  Close();
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, access, &key) != ERROR_SUCCESS) return false;
  key_ = key;
  return true;
}

bool RegKey::OpenOrCreate(HKEY root, const std::wstring& path, REGSAM access) {
  Close();
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, access, nullptr, &key, nullptr) != ERROR_SUCCESS) return false;
  key_ = key;
  return true;
}

std::vector<std::wstring> RegKey::ValueNames() const {
  std::vector<std::wstring> names;
  DWORD count = 0, longest = 0;
  if (RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longest, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS)
    return names;
  // The reported longest name excludes its NUL, hence the extra character.
  std::wstring buffer(longest + 1, L'\0');
  for (DWORD index = 0; index < count; ++index) {
    DWORD length = static_cast<DWORD>(buffer.size());
    LONG rc = RegEnumValueW(key_, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_MORE_DATA) {  // a name grew meanwhile: ask again with room for the longest possible
      // 16384 characters covers the registry's value-name limit of 16383 plus the NUL.
      buffer.assign(16384, L'\0');
      length = static_cast<DWORD>(buffer.size());
      rc = RegEnumValueW(key_, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
    }
    // Values deleted during the loop can end it early; any other error skips only that index.
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc == ERROR_SUCCESS) names.emplace_back(buffer.data(), length);
  }
  return names;
}

std::optional<RawValue> RegKey::Read(const std::wstring& name) const {
  RawValue value;
  for (int attempt = 0; attempt < 4; ++attempt) {  // the value may grow between the size query and the read
    DWORD size = 0;
    if (RegQueryValueExW(key_, name.c_str(), nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS)
      return std::nullopt;
    value.bytes.resize(size);
    // A zero-size value is read with no buffer, which still returns its type.
    LONG rc = RegQueryValueExW(key_, name.c_str(), nullptr, &value.type, size ? value.bytes.data() : nullptr, &size);
    if (rc == ERROR_SUCCESS) {
      value.bytes.resize(size);
      return value;
    }
    if (rc != ERROR_MORE_DATA) return std::nullopt;
  }
  return std::nullopt;
}

bool RegKey::Write(const std::wstring& name, const RawValue& value) const {
  static const BYTE kNothing = 0;
  // An empty value is still passed a real pointer, with size 0.
  return RegSetValueExW(key_, name.c_str(), 0, value.type, value.bytes.empty() ? &kNothing : value.bytes.data(),
                        static_cast<DWORD>(value.bytes.size())) == ERROR_SUCCESS;
}

bool RegKey::Delete(const std::wstring& name) const {
  LONG rc = RegDeleteValueW(key_, name.c_str());
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

bool IsRegTextType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

std::wstring RegText(const RawValue& value) {
  const auto* chars = reinterpret_cast<const wchar_t*>(value.bytes.data());
  // An odd byte count drops its last byte, so 7 bytes give 3 characters; data without a NUL is
  // taken whole.
  size_t count = value.bytes.size() / sizeof(wchar_t), length = 0;
  while (length < count && chars[length] != L'\0') ++length;
  return std::wstring(chars, length);
}

}  // namespace bootwise
