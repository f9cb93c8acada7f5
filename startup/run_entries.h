// Programs started from the Run and RunServices keys of both hives, and their backup keys beside them
// (Run_Bak, RunServices_Bak) that hold the entries the user disabled.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace bootwise {

struct RunLocation {
  const wchar_t* label;  // shown in the "Location" column
  HKEY hive;
  const wchar_t* keyPath;
};

// The eight locations in loading order: HKCU, HKCU_B, HKCU_S, HKCU_S_B, then the same four for HKLM.
extern const RunLocation kRunLocations[8];

struct RunEntry {
  std::wstring name;      // value name
  std::wstring command;   // the value's text as stored (not trimmed, not expanded)
  std::wstring label;     // the location it was loaded from; never changes
  std::wstring iconPath;  // file for the icon and the properties sheet
  bool active = false;    // loaded from an active key (checked)
};

struct RunEntriesResult {
  std::vector<RunEntry> entries;
  std::vector<std::wstring> errors;  // "Invalid data type for '<name>'" for each value that was skipped
};

// Reads all eight locations. A backup value whose name (ignoring case) is already listed is hidden by the
// earlier row. A value of a type other than text with data is skipped and reported, and loading goes on.
RunEntriesResult LoadRunEntries();

// Appends the rows of one location to `into` (the rows listed so far decide which backup values hide).
void LoadRunKey(const RunLocation& location, RunEntriesResult& into);

// Moves the entry's value into the active key of its pair (toActive) or into the backup key, byte for
// byte with its type, reading it from the other key at this moment. True when the value now lies in the
// requested key; on false nothing is left half-moved and the value is where it was.
bool MoveRunEntry(const RunEntry& entry, bool toActive);

// Deletes the entry's value from the key that `checked` names and then from the other key of its pair.
// True only when the value is gone from both. When a key that holds the value refuses changes, nothing
// is deleted.
bool DeleteRunEntry(const RunEntry& entry, bool checked);

enum class RunEntryPlace { Nowhere, Active, Backup };
struct StoredRunEntry {
  RunEntryPlace place = RunEntryPlace::Nowhere;
  std::wstring command;  // the value's text there
};
// Where the entry's value is stored at this moment: the active key when it holds the value (Windows
// starts it from there), else the backup key, else nowhere.
StoredRunEntry FindStoredRunEntry(const RunEntry& entry);

}  // namespace bootwise
