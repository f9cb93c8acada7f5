// Raw registry access for the startup manager's tests: values written and read back byte for byte.
#pragma once
#include <windows.h>
#include <sddl.h>

#include <optional>
#include <string>
#include <vector>

namespace testing_registry {

// Gives text as the registry stores it: UTF-16 bytes, plus the terminating NUL unless withNul is
// false. So L"ab" gives 6 bytes.
inline std::vector<BYTE> Bytes(const std::wstring& text, bool withNul = true) {
  const BYTE* begin = reinterpret_cast<const BYTE*>(text.c_str());
  return std::vector<BYTE>(begin, begin + (text.size() + (withNul ? 1 : 0)) * sizeof(wchar_t));
}

// Creates the key path if needed, then writes the given type and bytes unchanged.
inline void Put(HKEY hive, const std::wstring& path, const std::wstring& name, DWORD type,
                const std::vector<BYTE>& bytes) {
  HKEY key;
  RegCreateKeyExW(hive, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegSetValueExW(key, name.c_str(), 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
  RegCloseKey(key);
}

inline void PutText(HKEY hive, const std::wstring& path, const std::wstring& name, const std::wstring& text) {
  Put(hive, path, name, REG_SZ, Bytes(text));
}

// Type and bytes compared together, so a test can require that a value came back unchanged.
struct Raw {
  DWORD type = 0;
  std::vector<BYTE> bytes;
  bool operator==(const Raw&) const = default;
};

// The first query asks only for type and size, and the second fills the buffer. A missing key or
// value gives nullopt. An existing empty value gives a Raw with no bytes.
inline std::optional<Raw> Get(HKEY hive, const std::wstring& path, const std::wstring& name) {
  HKEY key;
  if (RegOpenKeyExW(hive, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
  Raw raw;
  DWORD size = 0;
  std::optional<Raw> result;
  if (RegQueryValueExW(key, name.c_str(), nullptr, &raw.type, nullptr, &size) == ERROR_SUCCESS) {
    raw.bytes.resize(size);
    RegQueryValueExW(key, name.c_str(), nullptr, &raw.type, raw.bytes.data(), &size);
    result = raw;
  }
  RegCloseKey(key);
  return result;
}

inline bool KeyExists(HKEY hive, const std::wstring& path) {
  HKEY key;
  if (RegOpenKeyExW(hive, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// While it lives, the key lets everybody read its values but change nothing (as the machine's keys do
// for a user without administrator rights); it may still be given back its access list.
class RefusingKey {
 public:
  RefusingKey(HKEY hive, const std::wstring& path) : hive_(hive), path_(path) { SetAccess(L"D:P(A;;KRWD;;;WD)"); }
  // Gives everyone full key access again, so the fixtures' cleanup can delete the key.
  ~RefusingKey() { SetAccess(L"D:P(A;;KA;;;WD)"); }
  bool Set() const { return set_; }

 private:
  void SetAccess(const wchar_t* sddl) {
    HKEY key;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // WRITE_DAC is all that is needed to replace the access list. set_ stays false when the key
    // cannot be opened, for example when it does not exist.
    set_ = RegOpenKeyExW(hive_, path_.c_str(), 0, WRITE_DAC, &key) == ERROR_SUCCESS;
    if (!set_) return;
    set_ = ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr) &&
           RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS;
    LocalFree(descriptor);
    RegCloseKey(key);
  }
  HKEY hive_;
  std::wstring path_;
  bool set_ = false;
};

// Both calls are made without checking results, so this is also called for keys that are absent.
inline void DeleteTree(HKEY hive, const std::wstring& path) {
  RegDeleteTreeW(hive, path.c_str());
  RegDeleteKeyW(hive, path.c_str());
}

}  // namespace testing_registry
