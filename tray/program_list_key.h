// The registry list as the list window reads and changes it: the list key of HKEY_LOCAL_MACHINE, opened
// with full access for one operation, its values named by the programs' real paths. Names go through the
// wide calls, so a program whose path lies outside the code page can be shown, changed and forgotten.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The list key, from the root of HKEY_LOCAL_MACHINE.
inline constexpr wchar_t ListKeyPathFromRoot[] = L"SOFTWARE\\Orvanne\\Varrow";

struct ListValue {
  std::wstring name;   // the program key
  std::string record;  // the text up to its first NUL; empty for a value that holds no text
};

class ProgramListKey {
 public:
  // Opens the key without creating it; Opened() is false when it is missing or the user may not open it
  // with full access.
  ProgramListKey();
  ~ProgramListKey();
  ProgramListKey(const ProgramListKey&) = delete;
  ProgramListKey& operator=(const ProgramListKey&) = delete;

  bool Opened() const { return key_ != nullptr; }
  // Every value, sorted by name as lstrcmp sorts. A value that holds no text (which the hook library
  // never writes) is listed with an empty record, so the user can forget it.
  std::vector<ListValue> Values() const;
  // The value's text up to its first NUL; empty when it is missing or holds no text.
  std::string ReadRecord(const std::wstring& name) const;
  // Stores the record as REG_SZ at its own length with one terminating NUL, creating the value when it is
  // missing. Raises winui::RegistryError when the store fails.
  void WriteRecord(const std::wstring& name, const std::string& record);
  // Deletes the value; false when it could not.
  bool Forget(const std::wstring& name);

 private:
  HKEY key_ = nullptr;
};
