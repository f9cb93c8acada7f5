// The startup-folder list of the first tab.
#include "list_rows.h"
#include "main_window.h"

namespace bootwise {

void TfrmMain::LoadStartupFolder(const std::wstring& label) {
  std::vector<std::wstring> errors;
  const std::wstring folder = StartupFolderPath(label, errors);
  for (const std::wstring& error : errors) ShowError(error);
  if (folder.empty()) return;

  std::vector<FolderEntry> entries;
  ListStartupFolder(folder, label, entries);
  for (FolderEntry& entry : entries) {
    folderRows_.push_back(std::make_unique<FolderEntry>(std::move(entry)));
    const FolderEntry& row = *folderRows_.back();
    int item = AddRow(ListView1_2, row.name, AddEntryIcon(row.command), reinterpret_cast<LPARAM>(&row));
    SetSubItem(ListView1_2, item, 1, row.command);
    SetSubItem(ListView1_2, item, 2, row.label);
  }
}

}  // namespace bootwise
