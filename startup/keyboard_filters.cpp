/*
 * Reads the UpperFilters multi-string of the keyboard device class key, splits it into trimmed
 * filter names and looks for each name's .sys file under the system directory. ListKeyboardFilters
 * turns a read, a split and a file search into display rows and skips kbdclass.
 * RemoveKeyboardFilter reads once to check the value, asks the caller, reads again, and writes the
 * value back without the name. It then lists again, and renames the driver file to ".del" only
 * when no entry of that name is left.
 */
#include "keyboard_filters.h"

#include <windows.h>

#include "text_rules.h"

namespace bootwise {

const char kKeyboardClassKey[] = "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E96B-E325-11CE-BFC1-08002BE10318}";

namespace {

constexpr char kValueName[] = "UpperFilters";
// Size in bytes of the stack buffer and of the largest value accepted. A larger value makes the
// query fail, which ends in the invalid-type error.
constexpr DWORD kReadLimit = 260;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return LowerAscii(a) == LowerAscii(b);
}

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  // A directory with the driver's name does not count as its file.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string SystemDirectory() {
  char buffer[MAX_PATH];
  UINT length = GetSystemDirectoryA(buffer, MAX_PATH);
  // A length of 0 means failure, and a length of MAX_PATH or more means the buffer was too short.
  // Both give "", and FindDriverFile then looks for paths that begin with "\Drivers\".
  return length && length < MAX_PATH ? std::string(buffer, length) : std::string();
}

std::string InvalidType() { return std::string("Invalid data type for '") + kValueName + "'"; }

}  // namespace

std::vector<FilterEntry> SplitFilterValue(std::string_view data) {
  std::vector<FilterEntry> entries;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\0', start);
    if (end == std::string_view::npos) end = data.size();
    std::string_view piece = data.substr(start, end - start);
    std::string_view name = TrimControls(piece);
    // The first piece keeps its bytes as stored and later pieces are stored trimmed. For example,
    // data " a\0 b\0\0" gives {"a", " a"} and then {"b", "b"}.
    if (!name.empty()) entries.push_back({std::string(name), std::string(start == 0 ? piece : name)});
    // A NUL right after a piece's NUL ends the list even if bytes follow. So data starting "\0\0"
    // yields no entries at all.
    if (end + 1 < data.size() && data[end + 1] == '\0') break;  // double NUL: end of the list
    start = end + 1;
  }
  return entries;
}

std::string FilterValueWithout(const std::vector<FilterEntry>& entries, std::string_view name) {
  std::string data;
  for (const FilterEntry& entry : entries) {
    // The comparison is exact bytes, so an entry that differs only in letter case is written back.
    // That is why RemoveKeyboardFilter checks again, ignoring case, before it renames the file.
    if (entry.name == name) continue;
    data += entry.stored;
    data += '\0';
  }
  // Each kept name ends in its own NUL and this extra one closes the list with the double NUL of
  // REG_MULTI_SZ. With no names left, the data is the single "\0".
  data += '\0';
  return data;
}

bool IsKeyboardClassDriver(std::string_view name) {
  return SameIgnoringCase(name, "kbdclass") || SameIgnoringCase(name, "kbdclass.sys");
}

std::optional<std::string> FindDriverFile(const std::string& systemDir, const std::string& name) {
  // The Drivers subfolder is searched first, so a file there wins over a file of the same name in
  // the system directory itself.
  for (const char* folder : {"\\Drivers\\", "\\"}) {
    std::string path = systemDir + folder + name + ".sys";
    if (FileExists(path)) return path;
  }
  return std::nullopt;
}

FilterValue ReadKeyboardFilters() {
  FilterValue value;
  HKEY key;
  // A key that cannot be opened with full access leaves keyOpened false and error empty.
  // ListKeyboardFilters then shows no rows and RemoveKeyboardFilter stops without asking.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKeyboardClassKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return value;
  value.keyOpened = true;
  char buffer[kReadLimit];
  DWORD type = REG_NONE, size = sizeof buffer;
  LONG rc = RegQueryValueExA(key, kValueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  // A missing value is an empty list, not an error.
  if (rc == ERROR_FILE_NOT_FOUND) return value;
  // Types other than REG_SZ, REG_EXPAND_SZ and REG_DWORD are taken as raw bytes, REG_MULTI_SZ
  // among them. Any failed query, such as one for a value over 260 bytes, gives the same
  // invalid-type message.
  if (rc != ERROR_SUCCESS || type == REG_SZ || type == REG_EXPAND_SZ || type == REG_DWORD || size > kReadLimit) {
    value.error = InvalidType();
    return value;
  }
  value.data.assign(buffer, size);
  return value;
}

FilterListing ListKeyboardFilters() {
  FilterListing listing;
  FilterValue value = ReadKeyboardFilters();
  if (!value.error.empty()) {
    listing.error = value.error;
    return listing;
  }
  const std::string systemDir = SystemDirectory();
  for (const FilterEntry& entry : SplitFilterValue(value.data)) {
    if (IsKeyboardClassDriver(entry.name)) continue;
    std::optional<std::string> file = FindDriverFile(systemDir, entry.name);
    listing.rows.push_back({entry.name, file ? *file : "File not found", file.has_value()});
  }
  return listing;
}

FilterRemovalResult RemoveKeyboardFilter(const FilterRow& row, const std::function<bool(const std::string&)>& confirm) {
  FilterRemovalResult result;
  // The class driver is refused with outcome NotAsked and no error.
  if (IsKeyboardClassDriver(row.name)) return result;
  FilterValue before = ReadKeyboardFilters();
  if (!before.keyOpened) return result;
  if (!before.error.empty()) {
    result.error = before.error;
    return result;
  }
  HKEY writeKey;
  // If the key cannot be opened for writing, the result is still NotAsked and the user is never
  // asked.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKeyboardClassKey, 0, KEY_WRITE, &writeKey) != ERROR_SUCCESS) return result;
  if (!confirm(row.name)) {
    RegCloseKey(writeKey);
    result.outcome = FilterRemoval::Declined;
    return result;
  }
  // An installer may have changed the value while the question was open: rebuild from what stands now.
  FilterValue fresh = ReadKeyboardFilters();
  if (!fresh.error.empty() || !fresh.keyOpened) {
    RegCloseKey(writeKey);
    result.outcome = FilterRemoval::Failed;
    result.error = fresh.error;
    return result;
  }
  // Names other than the removed one are written back with their stored texts from the fresh read.
  const std::string data = FilterValueWithout(SplitFilterValue(fresh.data), row.name);
  // A failed write leaves the name in the value, which the check below sees.
  RegSetValueExA(writeKey, kValueName, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                 static_cast<DWORD>(data.size()));
  RegCloseKey(writeKey);

  // A set listing tells the caller that the value was written and gives it the list to show.
  result.listing = ListKeyboardFilters();
  if (!result.listing->error.empty()) {
    result.outcome = FilterRemoval::Failed;
    result.error = result.listing->error;
    return result;
  }
  // The driver file keeps its name while any entry of that name, in any letter case, still loads it.
  for (const FilterRow& left : result.listing->rows) {
    if (SameIgnoringCase(left.name, row.name)) {
      result.outcome = FilterRemoval::StillPresent;
      return result;
    }
  }
  // The file is renamed only when it was found at listing time, so a "File not found" path is
  // never passed to MoveFileA.
  if (row.found) MoveFileA(row.path.c_str(), (row.path + ".del").c_str());
  result.outcome = FilterRemoval::Removed;
  return result;
}

}  // namespace bootwise
