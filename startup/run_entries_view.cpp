// The registry list of the first tab: loading the eight Run locations and applying check-box changes.
#include "icon_path.h"
#include "list_rows.h"
#include "main_window.h"

namespace bootwise {

void TfrmMain::LoadStartupPrograms() {
  ListView1.Clear();
  for (const RunLocation& location : kRunLocations) LoadRunKey(location);
  if (ListView1.Count() == 0) {
    ListView1.SetCheckBoxes(false);
    ListView1.AddItem("No startup program found!", 0);
  }

  ListView1_2.Clear();
  LoadStartupFolder(L"CU");
  LoadStartupFolder(L"LM");
  if (ListView1_2.Count() == 0) {
    ListView1_2.SetCheckBoxes(false);
    ListView1_2.AddItem("No startup program found!", 0);
  }
}

void TfrmMain::LoadRunKey(const RunLocation& location) {
  // The rows listed so far decide which backup values are hidden.
  RunEntriesResult loaded;
  for (const auto& row : runRows_) loaded.entries.push_back(row->entry);
  const size_t before = loaded.entries.size();
  bootwise::LoadRunKey(location, loaded);
  for (const std::wstring& error : loaded.errors) ShowError(error);

  for (size_t i = before; i < loaded.entries.size(); ++i) {
    const RunEntry& entry = loaded.entries[i];
    runRows_.push_back(std::make_unique<RunRow>(RunRow{entry, entry.active}));
    int item = AddRow(ListView1, entry.name, AddEntryIcon(entry.iconPath), reinterpret_cast<LPARAM>(runRows_.back().get()));
    ListView1.SetChecked(item, entry.active);
    SetSubItem(ListView1, item, 1, entry.command);
    SetSubItem(ListView1, item, 2, entry.label);
  }
}

void TfrmMain::ListView1MouseUp(int item) {
  if (ListView1.Count() == 0 || IsPlaceholder(ListView1, 0) || item < 0 || item >= ListView1.Count()) return;
  auto* row = reinterpret_cast<RunRow*>(ListView1.ItemData(item));
  const bool checked = ListView1.Checked(item);
  if (checked == row->active) return;  // a click that left the check box as it was
  ListView1.Select(item);
  ApplyRunEntryChange(item, false);
}

void TfrmMain::ApplyRunEntryChange(int item, bool remove) {
  auto* row = reinterpret_cast<RunRow*>(ListView1.ItemData(item));
  const bool checked = ListView1.Checked(item);
  if (remove ? DeleteRunEntry(row->entry, checked) : MoveRunEntry(row->entry, checked)) {
    if (remove)
      ListView1.DeleteItem(item);
    else
      row->active = checked;
    return;
  }
  ShowStoredRunEntry(item);
}

void TfrmMain::ShowStoredRunEntry(int item) {
  auto* row = reinterpret_cast<RunRow*>(ListView1.ItemData(item));
  const StoredRunEntry stored = FindStoredRunEntry(row->entry);
  // A value that vanished altogether leaves the row where it last put it.
  if (stored.place != RunEntryPlace::Nowhere) {
    row->active = stored.place == RunEntryPlace::Active;
    row->entry.command = stored.command;
    row->entry.iconPath = IconPathFromCommand(stored.command);
    SetSubItem(ListView1, item, 1, stored.command);
  }
  ListView1.SetChecked(item, row->active);
}

}  // namespace bootwise
