// The list of detected programs: one row per value of the registry list with its status, the details
// of the selected program, and the commands that allow, deny or forget a program, show its file's
// properties or reload the list.
#pragma once
#include <string>
#include <vector>

#include "controls.h"
#include "form.h"
#include "image.h"
#include "image_list.h"
#include "list_artwork.h"
#include "list_controls.h"
#include "path_memo.h"
#include "menu.h"
#include "program_list_key.h"
#include "rich_edit.h"
#include "rollover_image.h"

inline constexpr char RestartMessage[] =
    "If you ENABLE/DISABLE SetWindowsHook(Ex)(A/W). You must be restart that application to apply the effect.";

class TfrmList : public winui::Form {
 public:
  // Creating the window makes it topmost and loads the list.
  TfrmList();

  // Refills the list from the registry and selects the first row, or shows the empty-list texts.
  void LoadList();
  // Rewrites the status word ("ENABLE" or "DISABLE") of the selected row's record, then tells the user
  // that the program must be restarted.
  void SetStatus(const std::string& status);
  // Explains the selected row's record in the details pane.
  void ShowDetails();
  void OpenURL(const std::string& address);

  // Event handlers, public so that the tray window and tests can run them as a click would.
  void OnCreate();
  void OnActive();
  void cmdActionClick();
  void PopupMenuActionPopup();
  void mnuEnableClick();
  void mnuDisableClick();
  void mnuForgetClick();
  void mnuDetailInfClick();
  void Refresh1Click();
  void HookerListSelectItem();
  void HookerListKeyDown(WORD key);
  void helpRolloverClick();
  void SupportRolloverClick();
  void websiteRolloverClick();

  // True while SetStatus waits for the user to close its message: the window must not be freed then
  // (the tray icon still answers while the box is open).
  bool Busy() const { return busy_; }

  // The program key of a row, as the registry names its value (the list shows the same text).
  const std::wstring& NameOf(int row) const { return rows_.at(static_cast<size_t>(row)).name; }
  // The record of a row as it was loaded (a status change does not update it).
  const std::string& RecordOf(int row) const { return rows_.at(static_cast<size_t>(row)).record; }

  // 0 an eye, 1 information, then the programs' icons
  winui::ImageList ImageList1{artwork::RowPictureWidth, artwork::RowPictureHeight};
  winui::Image Image1;
  winui::Image Image3;
  winui::Image Image2;
  ProgramListView HookerList;
  winui::GroupBox GroupBoxInf;
  winui::Image ImageICON;
  PathMemo MemoPath;
  winui::RichEdit rtfInf;
  winui::Button cmdAction;
  winui::Panel panelDown;
  winui::Image Image10;
  TRolloverImage helpRollover;
  TRolloverImage SupportRollover;
  TRolloverImage websiteRollover;
  winui::Image Image9;
  winui::PopupMenu PopupMenuAction;
  winui::MenuItem& mnuDisable;
  winui::MenuItem& mnuEnable;
  winui::MenuItem& mnuDetailInf;
  winui::MenuItem& mnuForget;
  winui::MenuItem& Refresh1;

 private:
  // Enables the command that changes the status and colours the path: an allowed program in red, a
  // denied one in navy.
  void ApplyStatusRule(bool disabled);
  void ShowEmptyList();
  void ShowModulePicture();

  std::vector<ListValue> rows_;  // the values as loaded, by row
  bool busy_ = false;
};
