// Entries of the current user's ("CU") and the all-users ("LM") startup folders. Shortcuts show the
// program they point to; removing an entry deletes the entry's own file, never a shortcut's target.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace bootwise {

struct FolderEntry {
  std::wstring name;     // as the folder listing gives it, extension included
  std::wstring command;  // the shortcut's target path, else the entry's own full path
  std::wstring label;    // "CU" or "LM"
  std::wstring path;     // the entry's own full path
};

// The folder path from the Shell Folders key of the label's hive ("CU": current user, else all users);
// empty when the key or value is missing. A value of a non-text type is reported in `errors`.
std::wstring StartupFolderPath(const std::wstring& label, std::vector<std::wstring>& errors);

// Lists every entry of `folder` (hidden, system files and sub-folders included) in file-system order.
// COM must be initialised on the calling thread.
void ListStartupFolder(const std::wstring& folder, const std::wstring& label, std::vector<FolderEntry>& into);

// Deletes exactly the listed file; false for a sub-folder, a file in use or without rights.
bool DeleteFolderEntry(const std::wstring& path);

// A path that the file calls accept beyond MAX_PATH (the "\\?\" form), unchanged when short enough.
std::wstring ExtendedLengthPath(const std::wstring& path);

}  // namespace bootwise
