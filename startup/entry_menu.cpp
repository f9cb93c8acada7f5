// The entry menu of the registry, startup-folder and keyboard filter lists: Detail Information opens the
// file's properties sheet, Remove takes the entry out after a question.
#include <windows.h>
#include <shellapi.h>

#include "list_rows.h"
#include "main_window.h"
#include "questions.h"

namespace bootwise {

namespace {

bool HasEntrySelected(const winui::ListView& list) {
  int item = list.Selected();
  return item >= 0 && list.ItemData(item) != 0;  // the placeholder row has no entry
}

bool Focused(const winui::ListView& list) { return GetFocus() == list.Handle(); }

}  // namespace

void TfrmMain::PopupMenu1Popup() {
  int tab = PageControl.ActivePageIndex();
  bool enabled;
  if (tab == 0)
    enabled = HasEntrySelected(Focused(ListView1) ? ListView1 : ListView1_2);
  else if (tab == 2)
    enabled = HasEntrySelected(ListView3);
  else
    return;
  mnuInf.SetEnabled(enabled);
  mnuDel.SetEnabled(enabled);
}

void TfrmMain::mnuDelClick() {
  if (Focused(ListView1)) {
    int item = ListView1.Selected();
    if (item < 0 || IsPlaceholder(ListView1, item)) return;
    if (ConfirmEntryRemoval(Handle(), RowText(ListView1, item))) ApplyRunEntryChange(item, true);
  } else if (Focused(ListView1_2)) {
    int item = ListView1_2.Selected();
    if (item < 0 || IsPlaceholder(ListView1_2, item)) return;
    const auto* entry = reinterpret_cast<const FolderEntry*>(ListView1_2.ItemData(item));
    if (ConfirmEntryRemoval(Handle(), entry->name) && DeleteFolderEntry(entry->path)) ListView1_2.DeleteItem(item);
  } else if (Focused(ListView3)) {
    RemoveKeyboardFilter();
  }
}

void TfrmMain::mnuInfClick() {
  std::wstring path;
  int tab = PageControl.ActivePageIndex();
  if (tab == 0 && Focused(ListView1)) {
    int item = ListView1.Selected();
    if (item < 0 || IsPlaceholder(ListView1, item)) return;
    path = reinterpret_cast<const RunRow*>(ListView1.ItemData(item))->entry.iconPath;
  } else if (tab == 0) {
    int item = ListView1_2.Selected();
    if (item < 0 || IsPlaceholder(ListView1_2, item)) return;
    path = reinterpret_cast<const FolderEntry*>(ListView1_2.ItemData(item))->command;
  } else if (tab == 2) {
    int item = ListView3.Selected();
    if (item < 0 || IsPlaceholder(ListView3, item)) return;
    path = Widen(reinterpret_cast<const FilterRow*>(ListView3.ItemData(item))->path);
  } else {
    return;
  }
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_INVOKEIDLIST;
  info.hwnd = Handle();
  info.lpVerb = L"properties";
  info.lpFile = path.c_str();
  ShellExecuteExW(&info);
}

}  // namespace bootwise
