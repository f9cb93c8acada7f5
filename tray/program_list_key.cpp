/*
 * Reads and writes the registry list of programs under HKEY_LOCAL_MACHINE: one string value per
 * program, named by the program key, with the record as its data. The key is opened in the
 * constructor and closed in the destructor. When opening fails, every read returns nothing, Forget
 * returns false and WriteRecord throws.
 */
#include "program_list_key.h"

#include <algorithm>

#include "error.h"
#include "wide_text.h"

namespace {

// The text of a REG_SZ or REG_EXPAND_SZ value up to its first NUL, in the code page's form that the
// records always had (they hold ASCII only); nothing for a missing value or one of another type.
bool QueryRecord(HKEY key, const std::wstring& name, std::string& record) {
  DWORD type = REG_NONE, size = 0;
  // The first query only learns the type and the size in bytes.
  if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  // The buffer holds one character more than the data, so the text ends in a NUL even when the
  // stored value lacks one; Narrow reads up to the first NUL.
  std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
  if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
      ERROR_SUCCESS)
    return false;
  record = winui::Narrow(data.c_str());
  return true;
}

}  // namespace

ProgramListKey::ProgramListKey() {
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ListKeyPathFromRoot, 0, KEY_ALL_ACCESS, &key_) != ERROR_SUCCESS)
    key_ = nullptr;
}

ProgramListKey::~ProgramListKey() {
  if (key_) RegCloseKey(key_);
}

std::vector<ListValue> ProgramListKey::Values() const {
  std::vector<ListValue> values;
  if (!key_) return values;
  for (DWORD i = 0;; ++i) {
    wchar_t name[16384];
    // 16384 characters is the registry's limit for a value name; on return, length holds the
    // name's length without the NUL.
    DWORD length = sizeof name / sizeof name[0];
    // Any error, ERROR_NO_MORE_ITEMS included, ends the enumeration.
    if (RegEnumValueW(key_, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    values.push_back({std::wstring(name, length), std::string()});
  }
  // Records are read after all names are listed, so a value removed in between keeps an empty
  // record.
  for (ListValue& value : values) QueryRecord(key_, value.name, value.record);
  // Sorting by name with lstrcmpW shows the rows in the user's locale order, whatever order the
  // registry returns.
  std::sort(values.begin(), values.end(),
            [](const ListValue& a, const ListValue& b) { return lstrcmpW(a.name.c_str(), b.name.c_str()) < 0; });
  return values;
}

std::string ProgramListKey::ReadRecord(const std::wstring& name) const {
  std::string record;
  if (key_) QueryRecord(key_, name, record);
  return record;
}

void ProgramListKey::WriteRecord(const std::wstring& name, const std::string& record) {
  const std::wstring data = winui::Widen(record);
  // The size in bytes counts the terminating NUL.
  if (!key_ || RegSetValueExW(key_, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                              static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
    throw winui::RegistryError("Failed to set data for '" + winui::Narrow(name) + "'");
}

bool ProgramListKey::Forget(const std::wstring& name) {
  return key_ && RegDeleteValueW(key_, name.c_str()) == ERROR_SUCCESS;
}
