/*
 * Works on one open registry key at a time under a chosen root. OpenKey, OpenKeyReadOnly and
 * SetRootKey close any key that was open, and path_ keeps the resolved path so later relative
 * paths build on it. Readers fetch the raw bytes through ReadValue and then check the type.
 * Writers build the byte image and pass it to WriteValue, which requires an open key. The string
 * readers give empty results for a missing value, while ReadInteger raises RegistryError.
 */
#include "registry.h"

#include <cstring>

#include "error.h"

namespace winui {
namespace {

// All leading and trailing backslashes are dropped, so "\Software\App\" becomes "Software\App".
std::string Trimmed(std::string path) {
  while (!path.empty() && path.front() == '\\') path.erase(0, 1);
  while (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

}  // namespace

void Registry::SetRootKey(HKEY root) {
  CloseKey();
  root_ = root;
}

std::string Registry::Resolve(const std::string& path) const {
  // With "Software\App" open, "Sub" resolves to "Software\App\Sub" and "\Sub" resolves to "Sub".
  // With no key open, both resolve to "Sub".
  if ((!path.empty() && path.front() == '\\') || !key_) return Trimmed(path);
  std::string relative = Trimmed(path);
  // path_ is empty when the root itself was opened, and an empty relative path names the open key.
  if (path_.empty()) return relative;
  return relative.empty() ? path_ : path_ + "\\" + relative;
}

bool Registry::OpenKey(const std::string& path, bool canCreate) {
  // Resolve runs before CloseKey because CloseKey clears the path_ that resolution builds on.
  std::string full = Resolve(path);
  CloseKey();
  HKEY key = nullptr;
  LONG status = canCreate ? RegCreateKeyExA(root_, full.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access_, nullptr,
                                            &key, nullptr)
                          : RegOpenKeyExA(root_, full.c_str(), 0, access_, &key);
  if (status != ERROR_SUCCESS) return false;
  key_ = key;
  path_ = full;
  return true;
}

bool Registry::OpenKeyReadOnly(const std::string& path) {
  std::string full = Resolve(path);
  CloseKey();
  HKEY key = nullptr;
  // Read-only opening ignores access_ and asks only for KEY_READ.
  if (RegOpenKeyExA(root_, full.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  key_ = key;
  path_ = full;
  return true;
}

void Registry::CloseKey() {
  if (key_) RegCloseKey(key_);
  key_ = nullptr;
  path_.clear();
}

bool Registry::KeyExists(const std::string& path) {
  HKEY key = nullptr;
  // This probe key is closed at once, and the open key and path_ stay as they were.
  if (RegOpenKeyExA(root_, Resolve(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

bool Registry::DeleteKey(const std::string& path) {
  std::string full = Resolve(path);
  // An empty path is refused, so the root key's own contents are never deleted here.
  return !full.empty() && RegDeleteTreeA(root_, full.c_str()) == ERROR_SUCCESS;
}

HKEY Registry::RequireKey(const std::string& name) const {
  if (!key_) throw RegistryError("No key is open for '" + name + "'.");
  return key_;
}

bool Registry::ReadValue(const std::string& name, DWORD& type, std::vector<BYTE>& data) const {
  if (!key_) return false;
  // The first pass with an empty buffer asks only for the size. A value with data then fails the
  // success test, and the query repeats into a sized buffer. ERROR_MORE_DATA, when the value grew
  // in between, also repeats with the new size.
  for (;;) {
    DWORD size = static_cast<DWORD>(data.size());
    LONG status = RegQueryValueExA(key_, name.c_str(), nullptr, &type, data.empty() ? nullptr : data.data(), &size);
    if (status == ERROR_SUCCESS && (!data.empty() || size == 0)) {
      data.resize(size);
      return true;
    }
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return false;
    // The successful pass then trims data to the size actually returned.
    data.resize(size + 2);
  }
}

bool Registry::ValueExists(const std::string& name) const {
  return key_ && RegQueryValueExA(key_, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

DWORD Registry::DataType(const std::string& name) const {
  DWORD type = REG_NONE;
  // Passing no data buffer asks only for the type.
  if (!key_ || RegQueryValueExA(key_, name.c_str(), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) return REG_NONE;
  return type;
}

std::string Registry::ReadString(const std::string& name) const {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  if (!ReadValue(name, type, data)) return "";
  if (type != REG_SZ && type != REG_EXPAND_SZ) throw RegistryError("Invalid data type for '" + name + "'");
  const char* text = reinterpret_cast<const char*>(data.data());
  // strnlen stops at the first NUL or at the end of the data, so text stored without a terminator
  // is still read within the buffer.
  return std::string(text, strnlen(text, data.size()));
}

DWORD Registry::ReadInteger(const std::string& name) const {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  // A missing value also raises here, unlike ReadString, which returns empty.
  if (!ReadValue(name, type, data) || type != REG_DWORD || data.size() < sizeof(DWORD))
    throw RegistryError("Invalid data type for '" + name + "'");
  DWORD value;
  std::memcpy(&value, data.data(), sizeof value);
  return value;
}

std::vector<std::string> Registry::ReadMultiString(const std::string& name) const {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  std::vector<std::string> values;
  if (!ReadValue(name, type, data)) return values;
  if (type != REG_MULTI_SZ) throw RegistryError("Invalid data type for '" + name + "'");
  const char* p = reinterpret_cast<const char*>(data.data());
  const char* end = p + data.size();
  // The list ends at an empty string or at the end of the data. For example, the bytes a\0bc\0\0
  // give {"a", "bc"}.
  while (p < end && *p) {
    size_t length = strnlen(p, static_cast<size_t>(end - p));
    values.emplace_back(p, length);
    p += length + 1;
  }
  return values;
}

std::vector<std::string> Registry::ValueNames() const {
  std::vector<std::string> names;
  if (!key_) return names;
  for (DWORD i = 0;; ++i) {
    char name[16384];
    // The length is reset on every pass because RegEnumValueA overwrites it with the length of the
    // name it returns.
    DWORD length = sizeof name;
    if (RegEnumValueA(key_, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  return names;
}

std::vector<std::string> Registry::KeyNames() const {
  std::vector<std::string> names;
  if (!key_) return names;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD length = sizeof name;
    if (RegEnumKeyExA(key_, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  return names;
}

bool Registry::DeleteValue(const std::string& name) {
  return key_ && RegDeleteValueA(key_, name.c_str()) == ERROR_SUCCESS;
}

void Registry::WriteValue(const std::string& name, DWORD type, const std::vector<BYTE>& data) {
  // RequireKey raises RegistryError before any write when no key is open.
  if (RegSetValueExA(RequireKey(name), name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size())) !=
      ERROR_SUCCESS)
    throw RegistryError("Failed to set data for '" + name + "'");
}

void Registry::WriteString(const std::string& name, const std::string& value) {
  // The size includes the terminating NUL.
  WriteValue(name, REG_SZ, std::vector<BYTE>(value.c_str(), value.c_str() + value.size() + 1));
}

void Registry::WriteExpandString(const std::string& name, const std::string& value) {
  WriteValue(name, REG_EXPAND_SZ, std::vector<BYTE>(value.c_str(), value.c_str() + value.size() + 1));
}

void Registry::WriteInteger(const std::string& name, DWORD value) {
  auto* bytes = reinterpret_cast<const BYTE*>(&value);
  WriteValue(name, REG_DWORD, std::vector<BYTE>(bytes, bytes + sizeof value));
}

void Registry::WriteMultiString(const std::string& name, const std::vector<std::string>& values) {
  std::vector<BYTE> data;
  for (const auto& value : values) {
    data.insert(data.end(), value.begin(), value.end());
    data.push_back(0);
  }
  // A second NUL ends the list, so an empty list is stored as a single NUL.
  data.push_back(0);
  WriteValue(name, REG_MULTI_SZ, data);
}

}  // namespace winui
