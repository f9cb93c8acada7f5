// The System.ini and Win.ini lists of the third tab, and toggling a line by its check box.
#include "ini_lines.h"
#include "list_rows.h"
#include "main_window.h"

namespace bootwise {

namespace {
constexpr char kScanCaption[] = "Scan INI files...";
}

// "System.ini" fills ListView4 and any other name fills ListView5. Rows carry data 1, so
// IsPlaceholder never takes them for the placeholder.
void TfrmMain::LoadIniLines(const std::string& name) {
  const std::string path = WindowsFilePath(name);
  if (path.empty()) {
    MessageBoxA(Handle(), "Error get Windows Dir!", kScanCaption, MB_OK | MB_ICONWARNING);
    return;
  }
  winui::ListView& list = name == "System.ini" ? ListView4 : ListView5;
  list.Clear();
  for (const IniRow& row : LoadIniRows(path)) {
    int item = list.AddItem(row.caption, 0, 1);
    list.SetChecked(item, row.checked);
  }
  // The placeholder is added after the check boxes are turned off, so it shows none.
  if (list.Count() == 0) {
    list.SetCheckBoxes(false);
    list.AddItem("No additional driver found!", 0);
  }
}

void TfrmMain::IniListMouseUp(winui::ListView& list, const std::string& name, int item) {
  // A list whose check boxes were turned off by an empty load ignores clicks.
  if (item < 0 || item >= list.Count() || IsPlaceholder(list, item) || !HasCheckBoxes(list)) return;
  const std::string caption = list.ItemText(item);
  const bool checked = list.Checked(item);
  const bool commented = !caption.empty() && caption.front() == ';';
  // Checked on a commented line means the line must be activated. Unchecked on an active line
  // means it must be commented out.
  if (checked != commented) return;  // the check box still matches the line

  list.Select(item);
  const std::string path = WindowsFilePath(name);
  if (path.empty())
    MessageBoxA(Handle(), "Error get Windows Dir!", kScanCaption, MB_OK | MB_ICONWARNING);
  else if (!ToggleIniLine(path, caption, checked))
    MessageBoxA(Handle(), ("Can not change " + name + "!").c_str(), kScanCaption, MB_OK | MB_ICONWARNING);
  // The list reloads even after a failed write, so the box goes back to the file's state. The row
  // count may change, so the row is reselected only if it still exists.
  LoadIniLines(name);
  if (item < list.Count()) list.Select(item);
  list.SetFocus();
}

}  // namespace bootwise
