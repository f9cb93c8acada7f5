/*
 * Reads, moves and deletes startup values in the Run and RunServices keys of both hives and in
 * their backup keys. PairOf maps an entry's label back to its hive and key pair. Moving, deleting
 * and locating therefore reopen the keys and act on what the registry holds at that moment.
 * Loading walks the eight locations in table order, and a backup value is hidden by any row listed
 * before it under the same name.
 */
#include "run_entries.h"

#include "icon_path.h"
#include "registry_value.h"

namespace bootwise {

namespace {

constexpr wchar_t kRun[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunBak[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run_Bak";
constexpr wchar_t kRunServices[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\RunServices";
constexpr wchar_t kRunServicesBak[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\RunServices_Bak";

bool Contains(const std::wstring& text, const wchar_t* part) { return text.find(part) != std::wstring::npos; }

struct KeyPair {
  HKEY hive;
  const wchar_t* active;
  const wchar_t* backup;
};

KeyPair PairOf(const RunEntry& entry) {
  const std::wstring& label = entry.label;
  // Only the four HKCU labels pick the current-user hive; any other label falls to
  // HKEY_LOCAL_MACHINE. Example: "HKLM_S_B" contains "_S", so it maps to the HKLM RunServices and
  // RunServices_Bak pair.
  bool currentUser = label == L"HKCU" || label == L"HKCU_B" || label == L"HKCU_S" || label == L"HKCU_S_B";
  bool services = Contains(label, L"_S");
  return {currentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, services ? kRunServices : kRun,
          services ? kRunServicesBak : kRunBak};
}

bool NameListed(const std::vector<RunEntry>& entries, const std::wstring& name) {
  // Names are compared ordinally, ignoring case, as registry value names are case-insensitive.
  for (const RunEntry& entry : entries)
    if (CompareStringOrdinal(entry.name.c_str(), -1, name.c_str(), -1, TRUE) == CSTR_EQUAL) return true;
  return false;
}

}  // namespace

const RunLocation kRunLocations[8] = {
    {L"HKCU", HKEY_CURRENT_USER, kRun},        {L"HKCU_B", HKEY_CURRENT_USER, kRunBak},
    {L"HKCU_S", HKEY_CURRENT_USER, kRunServices}, {L"HKCU_S_B", HKEY_CURRENT_USER, kRunServicesBak},
    {L"HKLM", HKEY_LOCAL_MACHINE, kRun},       {L"HKLM_B", HKEY_LOCAL_MACHINE, kRunBak},
    {L"HKLM_S", HKEY_LOCAL_MACHINE, kRunServices}, {L"HKLM_S_B", HKEY_LOCAL_MACHINE, kRunServicesBak},
};

void LoadRunKey(const RunLocation& location, RunEntriesResult& into) {
  RegKey key;
  // A location that is missing or cannot be opened with full access adds no rows and no error.
  if (!key.Open(location.hive, location.keyPath, KEY_ALL_ACCESS)) return;
  const std::wstring label = location.label;
  const bool backup = Contains(label, L"_B");
  for (const std::wstring& name : key.ValueNames()) {
    if (backup && NameListed(into.entries, name)) continue;
    std::wstring command;
    // A missing or empty value still gives a row with an empty command; only non-text data is
    // reported and skipped.
    if (std::optional<RawValue> value = key.Read(name); value && !value->bytes.empty()) {
      if (!IsRegTextType(value->type)) {
        into.errors.push_back(L"Invalid data type for '" + name + L"'");
        continue;
      }
      command = RegText(*value);
    }
    // Rows from a backup key are unchecked.
    into.entries.push_back({name, command, label, IconPathFromCommand(command), !backup});
  }
}

RunEntriesResult LoadRunEntries() {
  RunEntriesResult result;
  for (const RunLocation& location : kRunLocations) LoadRunKey(location, result);
  return result;
}

bool MoveRunEntry(const RunEntry& entry, bool toActive) {
  const KeyPair pair = PairOf(entry);
  const wchar_t* targetPath = toActive ? pair.active : pair.backup;
  const wchar_t* sourcePath = toActive ? pair.backup : pair.active;

  RegKey target;
  // The target is opened or created before anything is read, so a refused target ends the move
  // with both keys untouched.
  if (!target.OpenOrCreate(pair.hive, targetPath, KEY_ALL_ACCESS)) return false;
  RegKey source;
  std::optional<RawValue> moving;
  if (source.Open(pair.hive, sourcePath, KEY_ALL_ACCESS)) moving = source.Read(entry.name);
  if (!moving) return target.Read(entry.name).has_value();  // nothing to move: fine if it is already there

  // The target's earlier value, if any, is kept for the rollback below.
  const std::optional<RawValue> replaced = target.Read(entry.name);
  if (!target.Write(entry.name, *moving)) return false;
  if (source.Delete(entry.name)) return true;
  // The source refused the delete: undo the write so the value lies in one key only, as before.
  if (replaced)
    target.Write(entry.name, *replaced);
  else
    target.Delete(entry.name);
  return false;
}

bool DeleteRunEntry(const RunEntry& entry, bool checked) {
  const KeyPair pair = PairOf(entry);
  // Both keys are opened before anything is deleted: a key that holds the value but refuses us would
  // otherwise leave it deleted from one key only.
  RegKey keys[2];
  bool opened[2] = {};
  const wchar_t* paths[2] = {checked ? pair.active : pair.backup, checked ? pair.backup : pair.active};
  for (int i = 0; i < 2; ++i) {
    opened[i] = keys[i].Open(pair.hive, paths[i], KEY_ALL_ACCESS);
    if (opened[i]) continue;
    // A key that cannot be opened for changes blocks the deletion only when a read-only open shows
    // it holds the value; otherwise it is passed over.
    if (RegKey probe; probe.Open(pair.hive, paths[i], KEY_QUERY_VALUE) && probe.Read(entry.name)) return false;
  }
  bool gone = true;
  // Delete runs before the &&, so both keys are tried even after one fails.
  for (int i = 0; i < 2; ++i)
    if (opened[i]) gone = keys[i].Delete(entry.name) && gone;
  return gone;
}

StoredRunEntry FindStoredRunEntry(const RunEntry& entry) {
  const KeyPair pair = PairOf(entry);
  for (auto [path, place] : {std::pair{pair.active, RunEntryPlace::Active}, std::pair{pair.backup, RunEntryPlace::Backup}}) {
    RegKey key;
    if (!key.Open(pair.hive, path, KEY_QUERY_VALUE)) continue;
    std::optional<RawValue> value = key.Read(entry.name);
    if (!value) continue;
    // The active key is checked first; a value that is not text is reported with an empty command.
    return {place, IsRegTextType(value->type) ? RegText(*value) : std::wstring()};
  }
  return {};
}

}  // namespace bootwise
