// Raw registry values read and written with the wide calls, so that a value survives a move byte for byte:
// its type, characters outside the code page, embedded NULs and empty data included.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace bootwise {

struct RawValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> bytes;
};

// Owns one open key; closes it when it goes out of scope.
class RegKey {
 public:
  RegKey() = default;
  ~RegKey();
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

  // Opens an existing key (false when missing or refused).
  bool Open(HKEY root, const std::wstring& path, REGSAM access);
  // Opens the key, creating it and its parents when missing.
  bool OpenOrCreate(HKEY root, const std::wstring& path, REGSAM access);
  void Close();

  // Names of all values, in the order the registry enumerates them.
  std::vector<std::wstring> ValueNames() const;
  // The value's type and bytes; nullopt when it does not exist or cannot be read.
  std::optional<RawValue> Read(const std::wstring& name) const;
  bool Write(const std::wstring& name, const RawValue& value) const;
  // True when the value is gone afterwards (a missing value counts as gone).
  bool Delete(const std::wstring& name) const;

 private:
  HKEY key_ = nullptr;
};

// The text of a string value up to its first NUL (REG_SZ and REG_EXPAND_SZ, unexpanded).
std::wstring RegText(const RawValue& value);
bool IsRegTextType(DWORD type);

}  // namespace bootwise
