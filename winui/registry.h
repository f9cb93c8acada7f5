// The registry object: opened for one read or write and always closed by its destructor.
// A path with a leading backslash starts at the root key; any other path is relative to the key that
// is open (or to the root when none is).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace winui {

class Registry {
 public:
  explicit Registry(REGSAM access = KEY_ALL_ACCESS) : access_(access) {}
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;
  ~Registry() { CloseKey(); }

  void SetRootKey(HKEY root);
  HKEY RootKey() const { return root_; }
  HKEY CurrentKey() const { return key_; }
  const std::string& CurrentPath() const { return path_; }

  // Opens the key with the object's access, creating it (non-volatile) when canCreate. False when it
  // cannot be opened; the key open before stays closed then.
  bool OpenKey(const std::string& path, bool canCreate);
  bool OpenKeyReadOnly(const std::string& path);
  void CloseKey();
  bool KeyExists(const std::string& path);
  // Deletes a key with everything below it.
  bool DeleteKey(const std::string& path);

  bool ValueExists(const std::string& name) const;
  // REG_NONE when the value is missing.
  DWORD DataType(const std::string& name) const;
  std::vector<std::string> ValueNames() const;
  std::vector<std::string> KeyNames() const;
  bool DeleteValue(const std::string& name);

  // Text up to the first NUL of a REG_SZ or REG_EXPAND_SZ value; empty when the value is missing.
  // Raises RegistryError for a value of another type.
  std::string ReadString(const std::string& name) const;
  // Raises RegistryError when the value is missing or not a REG_DWORD.
  DWORD ReadInteger(const std::string& name) const;
  std::vector<std::string> ReadMultiString(const std::string& name) const;
  // The raw bytes and type of any value; false when it is missing.
  bool ReadValue(const std::string& name, DWORD& type, std::vector<BYTE>& data) const;

  // Each raises RegistryError when the write fails.
  void WriteString(const std::string& name, const std::string& value);
  void WriteExpandString(const std::string& name, const std::string& value);
  void WriteInteger(const std::string& name, DWORD value);
  void WriteMultiString(const std::string& name, const std::vector<std::string>& values);
  void WriteValue(const std::string& name, DWORD type, const std::vector<BYTE>& data);

 private:
  std::string Resolve(const std::string& path) const;
  HKEY RequireKey(const std::string& name) const;
  REGSAM access_;
  HKEY root_ = HKEY_CURRENT_USER;
  HKEY key_ = nullptr;
  std::string path_;
};

}  // namespace winui
