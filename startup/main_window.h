// The startup manager's one window: four tabs listing what Windows starts, with the entry menu, the
// service controls' place and the buttons that start Windows' own tools.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "controls.h"
#include "form.h"
#include "image.h"
#include "image_list.h"
#include "keyboard_filters.h"
#include "list_view.h"
#include "menu.h"
#include "page_control.h"
#include "pictures.h"
#include "run_entries.h"
#include "services_tab.h"
#include "startup_folder.h"

namespace bootwise {

constexpr UINT WM_CLOSE_PROGRAM = WM_USER + 9;  // 1033: ends the program
// Posted when a check box changed: wParam the list (1, 4 or 5), lParam the row.
constexpr UINT WM_APPLY_CHECK_BOX = WM_APP + 1;
constexpr char kMainWindowClass[] = "TfrmMain";
constexpr char kMainWindowCaption[] = "Bootwise";

class TfrmMain : public winui::Form {
 public:
  // Creates the window hidden, without a caption, and fills every list (FormCreate).
  TfrmMain();

  // The controls, by the names the rest of the program and its tests know them by.
  winui::ImageList ImageList1;
  winui::PageControl PageControl;
  winui::Panel &TabSheet1, &TabSheet2, &TabSheet3, &TabSheet4;
  winui::Label Label1;
  winui::Label Label11, Label12;
  winui::ListView ListView1, ListView1_2;
  winui::Image Image2, Image1;
  winui::Label Label18, Label13;
  winui::ListView ListView2;
  winui::Button cmdServiceRestart, cmdServiceStop, cmdServiceStart, cmdServiceChangeStartupMode;
  winui::Label Label4, Label5, Label6, Label7;
  winui::Label Label8;
  winui::ListView ListView3;
  winui::Label Label2, Label9, Label10;
  winui::ListView ListView4, ListView5;
  winui::Label Label3;
  winui::GroupBox GroupBox2;
  winui::Button cmdMSConfig, cmdServiceMan, cmdSysEdit, cmdRegedit;
  winui::PopupMenu PopupMenu1, PopupMenu2;
  winui::MenuItem &mnuInf, &mnuDel, &mnuAutomatic, &mnuManual, &mnuDisabled;

  // Registry startup entries (first tab, upper list).
  void LoadStartupPrograms();
  void LoadRunKey(const RunLocation& location);
  void ApplyRunEntryChange(int item, bool remove);
  // After a change that failed: the row shows where the value is stored now and its text there.
  void ShowStoredRunEntry(int item);
  // Applies a check box that the user changed, once the click that changed it is complete.
  void ListView1MouseUp(int item);

  // Startup-folder entries (first tab, lower list).
  void LoadStartupFolder(const std::wstring& label);

  // Keyboard filter drivers (third tab, upper list).
  void LoadKeyboardFilters();
  void RemoveKeyboardFilter();

  // INI lines (third tab, lower lists).
  void LoadIniLines(const std::string& name);
  void IniListMouseUp(winui::ListView& list, const std::string& name, int item);

  // The entry menu of ListView1, ListView1_2 and ListView3.
  void PopupMenu1Popup();
  void mnuInfClick();
  void mnuDelClick();

  // The Other Tools tab.
  void cmdMSConfigClck();
  void cmdServiceManClick();
  void cmdSysEditClick();
  void cmdRegeditClick();

 private:
  void LayOut();
  void FitPagesToTabRows();
  void SetButtonPicture(winui::Button& button, Picture picture);
  void BindHandlers();
  void FormCreate();
  void SetRunTimeTexts();
  void LoadServices();
  LRESULT MainWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  void ShowError(const std::wstring& message);
  void ShowFilters(const FilterListing& listing);
  void RunTool(const char* file, const char* parameters, const char* text, const char* caption);
  int AddEntryIcon(const std::wstring& path);
  static bool IsPlaceholder(const winui::ListView& list, int item);

  // Row data: list rows point into these (data 0 marks a placeholder row).
  struct RunRow {
    RunEntry entry;
    bool active;  // where the value was last put (true: the active key)
  };
  std::vector<std::unique_ptr<RunRow>> runRows_;
  std::vector<std::unique_ptr<FolderEntry>> folderRows_;
  std::vector<std::unique_ptr<FilterRow>> filterRows_;
  ServicesTab servicesTab_;
  std::vector<std::unique_ptr<winui::ImageList>> buttonPictures_;
};

}  // namespace bootwise
