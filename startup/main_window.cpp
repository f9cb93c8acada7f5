// The main window: its controls and layout, its creation (which fills every list), the window procedure
// with the end-program message, and the Other Tools tab.
#include "main_window.h"

#include <shellapi.h>

#include "app_helpers.h"
#include "application.h"
#include "error.h"
#include "list_rows.h"
#include "pictures.h"

namespace bootwise {

namespace {

// The client area size in pixels. The frame style has no sizing border or maximize box, so the
// window keeps this size.
constexpr int kClientWidth = 600, kClientHeight = 392;
constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr DWORD kFixedFrame = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

// Page sizes: the tab control's display area inside the window's client area below the strip of Label1.
constexpr int kPageWidth = 588, kPageHeight = 340;

// In each call only the last column gets width 0, and it is left to FillLastColumn.
void Columns(winui::ListView& list, std::initializer_list<std::pair<const char*, int>> columns) {
  for (const auto& [caption, width] : columns) list.AddColumn(caption, width);
  UseReportLook(list);
  list.FillLastColumn();
}

void Bold(winui::Label& label, COLORREF color) {
  label.SetFontStyle("", 0, true);
  label.SetColor(color);
}

}  // namespace

// Members are built in their header order: ImageList1 and PageControl first, then the tab sheet
// references returned by AddPage, then the controls placed on those sheets, so each parent exists
// before its children. For mnuDel the comma adds the separator "N1" first, which puts it between
// the two entries of PopupMenu1. The captions given here are replaced by SetRunTimeTexts.
TfrmMain::TfrmMain()
    : winui::Form(kMainWindowClass, "", kClientWidth, kClientHeight, kFixedFrame),
      PageControl(*this, 4, 4, kClientWidth - 8, kClientHeight - 28),
      TabSheet1(PageControl.AddPage("&Startup Programs")),
      TabSheet2(PageControl.AddPage("Services &Manager")),
      TabSheet3(PageControl.AddPage("&Keyboard Filter Drivers / Win.ini && System.ini (Special key)")),
      TabSheet4(PageControl.AddPage("&Other Tools")),
      Label1(*this, "NOTE:.", 8, kClientHeight - 20, kClientWidth - 16, 16),
      Label11(TabSheet1, "Registry:", 8, 6, 200, 15),
      Label12(TabSheet1, "Startup Folder:", 8, 194, 200, 15),
      ListView1(TabSheet1, 8, 22, kPageWidth - 16, 166, true),
      ListView1_2(TabSheet1, 8, 210, kPageWidth - 16, kPageHeight - 218),
      Image2(TabSheet2, 8, 6, 16, 16),
      Image1(TabSheet2, 200, 6, 16, 16),
      Label18(TabSheet2, "= Non-Microsoft Service", 28, 7, 160, 15),
      Label13(TabSheet2, "= Microsoft Service", 220, 7, 160, 15),
      ListView2(TabSheet2, 8, 28, kPageWidth - 16, 178),
      // The row of buttons spans the list above it.
      cmdServiceRestart(TabSheet2, "", 8, 212, 130, 28),
      cmdServiceStop(TabSheet2, "", 144, 212, 130, 28),
      cmdServiceStart(TabSheet2, "", 280, 212, 130, 28),
      cmdServiceChangeStartupMode(TabSheet2, "", 416, 212, kPageWidth - 8 - 416, 28),
      Label4(TabSheet2, "", 8, 248, kPageWidth - 16, 28),
      Label5(TabSheet2, "", 8, 278, kPageWidth - 16, 15),
      Label6(TabSheet2, "", 8, 294, kPageWidth - 16, 15),
      Label7(TabSheet2, "", 8, 310, kPageWidth - 16, 15),
      Label8(TabSheet3, "Keyboard Filter Driver:", 8, 6, 300, 15),
      ListView3(TabSheet3, 8, 22, kPageWidth - 16, 86),
      Label2(TabSheet3, "", 8, 112, kPageWidth - 16, 28),
      Label9(TabSheet3, "System.ini:", 8, 144, 200, 15),
      Label10(TabSheet3, "Win.ini:", kPageWidth / 2 + 4, 144, 200, 15),
      ListView4(TabSheet3, 8, 160, kPageWidth / 2 - 12, 144, true),
      ListView5(TabSheet3, kPageWidth / 2 + 4, 160, kPageWidth / 2 - 12, 144, true),
      Label3(TabSheet3, "", 8, 308, kPageWidth - 16, 28),
      GroupBox2(TabSheet4, "Windows", 8, 8, 164, 176),
      cmdMSConfig(TabSheet4, "&MSConfig", 30, 34, 120, 30),
      cmdServiceMan(TabSheet4, "Ser&viceMan", 30, 70, 120, 30),
      cmdSysEdit(TabSheet4, "&Sysedit         ", 30, 106, 120, 30),
      cmdRegedit(TabSheet4, "&Regedit         ", 30, 142, 120, 30),
      mnuInf(PopupMenu1.Add("mnuInf", "????", 1)),
      mnuDel((PopupMenu1.Add("N1", "-"), PopupMenu1.Add("mnuDel", "?????? ??", 2))),
      mnuAutomatic(PopupMenu2.Add("mnuAutomatic", "??", 5)),
      mnuManual(PopupMenu2.Add("mnuManual", "??", 4)),
      mnuDisabled(PopupMenu2.Add("mnuDisabled", "????", 2)),
      servicesTab_{*this, ListView2, cmdServiceRestart, cmdServiceStop, cmdServiceStart, cmdServiceChangeStartupMode,
                   PopupMenu2} {
  // LayOut creates the columns and image lists that FormCreate's loaders fill; for example,
  // LoadServices writes column 1 of ListView2.
  LayOut();
  BindHandlers();
  FormCreate();
}

void TfrmMain::LayOut() {
  SetClientSize(kClientWidth, kClientHeight);
  CenterOnScreen();
  // The four captions need more than the window's width: the tabs take two rows, as Windows does it.
  SetWindowLongPtrA(PageControl.Handle(), GWL_STYLE, GetWindowLongPtrA(PageControl.Handle(), GWL_STYLE) | TCS_MULTILINE);
  // The pages get their real height only once the tabs are laid out in rows, so FitPagesToTabRows
  // must come after LayoutPages.
  PageControl.LayoutPages();
  FitPagesToTabRows();
  AddFormPictures(ImageList1);
  PopupMenu1.SetImages(&ImageList1);
  PopupMenu2.SetImages(&ImageList1);

  Bold(Label1, kNavy);
  for (winui::Label* label : {&Label8, &Label9, &Label10}) Bold(*label, kBlack);
  for (winui::Label* label : {&Label2, &Label3, &Label4, &Label5, &Label6, &Label7}) label->SetColor(kNavy);
  Image1.SetIcon(PaintPicture(Picture::PuzzlePiece));
  Image2.SetIcon(PaintPicture(Picture::Gear));

  // "Location" keeps room for its longest label beside a vertical scroll bar.
  Columns(ListView1, {{"Startup Item", 150}, {"Command", 330}, {"Location", 0}});
  Columns(ListView1_2, {{"Startup Item", 150}, {"Command", 330}, {"Location", 0}});
  Columns(ListView2, {{"Name", 130}, {"Path", 280}, {"Status", 60}, {"StartupType", 0}});
  Columns(ListView3, {{"Name", 150}, {"Path", 0}});
  Columns(ListView4, {{"Item", 0}});
  Columns(ListView5, {{"Item", 0}});
  // Only ListView2 sorts its rows by caption as they are added; the other lists keep load order.
  SetWindowLongPtrW(ListView2.Handle(), GWL_STYLE, GetWindowLongPtrW(ListView2.Handle(), GWL_STYLE) | LVS_SORTASCENDING);
  // All six lists share ImageList1, so an index from AddEntryIcon is valid in any of them.
  for (winui::ListView* list : {&ListView1, &ListView1_2, &ListView2, &ListView3, &ListView4, &ListView5})
    list->SetSmallImages(&ImageList1);

  SetButtonPicture(cmdServiceRestart, Picture::Restart);
  SetButtonPicture(cmdServiceStop, Picture::Stop);
  SetButtonPicture(cmdServiceStart, Picture::Start);
  SetButtonPicture(cmdServiceChangeStartupMode, Picture::Machine);
  // The service buttons start disabled. While cmdServiceStop is disabled, Esc in MainWindowProc
  // does nothing.
  for (winui::Button* button : {&cmdServiceRestart, &cmdServiceStop, &cmdServiceStart, &cmdServiceChangeStartupMode})
    button->SetEnabled(false);
  SetButtonPicture(cmdMSConfig, Picture::Machine);
  SetButtonPicture(cmdServiceMan, Picture::Gear);
  SetButtonPicture(cmdSysEdit, Picture::ProgramWindow);
  SetButtonPicture(cmdRegedit, Picture::PuzzlePiece);
  PageControl.SetActivePageIndex(0);
}

// A picture at the button's left edge, with its own faded form for the disabled button.
void TfrmMain::SetButtonPicture(winui::Button& button, Picture picture) {
  // Each button gets its own image list, kept in buttonPictures_ for the window's lifetime,
  // because the button receives only the list's handle.
  auto images = std::make_unique<winui::ImageList>(16, 16);
  const winui::Icon normal = PaintPicture(picture), greyed = PaintPicture(picture, 16, true);
  // One picture per state: normal, hot, pressed, disabled, default, stylus-hot.
  for (const winui::Icon* state : {&normal, &normal, &normal, &greyed, &normal, &normal}) images->AddIcon(state->Handle());
  // A 6-pixel left margin between the button's edge and the picture.
  BUTTON_IMAGELIST list{images->Handle(), {6, 0, 0, 0}, BUTTON_IMAGELIST_ALIGN_LEFT};
  SendMessageA(button.Handle(), BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&list));
  buttonPictures_.push_back(std::move(images));
}

// The controls were placed for a page of kPageHeight; the lowest ones follow the page's real height.
void TfrmMain::FitPagesToTabRows() {
  // For example, a page only 320 high gives dy = -20: ListView1_2, ListView2, ListView4 and
  // ListView5 lose 20 pixels of height, and the service buttons and the notes below the lists move
  // up by 20.
  const int dy = TabSheet1.ClientHeight() - kPageHeight;
  auto grow = [dy](winui::Window& control) { control.SetSize(control.Width(), control.Height() + dy); };
  auto lower = [dy](winui::Window& control) { control.SetTop(control.Top() + dy); };
  using Controls = std::initializer_list<winui::Window*>;
  for (winui::Window* control : Controls{&ListView1_2, &ListView2, &ListView4, &ListView5}) grow(*control);
  for (winui::Window* control : Controls{&cmdServiceRestart, &cmdServiceStop, &cmdServiceStart, &cmdServiceChangeStartupMode,
                                         &Label4, &Label5, &Label6, &Label7, &Label3})
    lower(*control);
}

void TfrmMain::BindHandlers() {
  // ListView2 is left out, so the service list still takes keys.
  for (winui::ListView* list : {&ListView1, &ListView1_2, &ListView3, &ListView4, &ListView5}) SwallowKeys(*list);
  // The three lists share PopupMenu1. PopupMenu1Popup runs before each showing, at the point given
  // by the list's hook.
  for (winui::ListView* list : {&ListView1, &ListView1_2, &ListView3}) {
    OnContextMenu(*list, [this](POINT at) {
      PopupMenu1Popup();
      PopupMenu1.Popup(at.x, at.y, Handle());
    });
  }
  // Check boxes change by mouse only (keys never reach these lists). The change is applied after the
  // click is complete: list views tell of the click before or after the toggle, depending on the system.
  for (auto [list, id] : {std::pair{&ListView1, 1}, std::pair{&ListView4, 4}, std::pair{&ListView5, 5}})
    list->OnItemChecked = [this, id](int item, bool) { PostMessageA(Handle(), WM_APPLY_CHECK_BOX, id, item); };
  // The check-box ids 1, 4 and 5 posted above are the ones MainWindowProc dispatches on.
  mnuInf.OnClick = [this] { mnuInfClick(); };
  mnuDel.OnClick = [this] { mnuDelClick(); };
  cmdMSConfig.OnClick = [this] { cmdMSConfigClck(); };
  cmdServiceMan.OnClick = [this] { cmdServiceManClick(); };
  cmdSysEdit.OnClick = [this] { cmdSysEditClick(); };
  cmdRegedit.OnClick = [this] { cmdRegeditClick(); };
  BindServicesTab(servicesTab_);
}

void TfrmMain::FormCreate() {
  // The window procedure is set before the loaders, so any WM_APPLY_CHECK_BOX posted while the
  // lists fill is handled by MainWindowProc.
  SetWindowProc([this](UINT msg, WPARAM wParam, LPARAM lParam) { return MainWindowProc(msg, wParam, lParam); });
  // A loader's failure shows in its own list or its own box; the other lists and texts still come.
  LoadStartupPrograms();
  LoadKeyboardFilters();
  LoadIniLines("System.ini");
  LoadIniLines("Win.ini");
  LoadServices();
  SetRunTimeTexts();
}

void TfrmMain::LoadServices() {
  if (GetVersion() & 0x80000000u) {  // the Windows 9x line has no service control manager
    cmdServiceMan.SetEnabled(false);
    // The empty caption leaves column 0 blank; the message goes into column 1, where the path
    // usually stands, and the list is disabled.
    int row = ListView2.AddItem("");
    ListView2.SetSubItem(row, 1, "For Windows NT/2000/XP only!");
    ListView2.SetEnabled(false);
    return;
  }
  // When the fill fails, the list gets one row with the message in column 1.
  if (!FillServiceListView("", SERVICE_WIN32, SERVICE_STATE_ALL, ListView2)) {
    int row = ListView2.AddItem("");
    ListView2.SetSubItem(row, 1, "Can not get Service List!");
  }
}

void TfrmMain::SetRunTimeTexts() {
  // This replaces the constructor's "NOTE:." text, as the lines below replace the menu captions
  // given at creation.
  Label1.SetText("NOTE: Some changes will not take effect until the Computer is restarted.");
  mnuInf.SetCaption("&Detail Information");
  mnuDel.SetCaption("&Remove from Startup List");
  mnuAutomatic.SetCaption("&Automatic");
  mnuManual.SetCaption("&Manual");
  mnuDisabled.SetCaption("&Disabled");
  Label4.SetText(
      "NOTE: Some Non-Microsoft Services may be Parts of SpyWare. To test a Service is a SpyWare or not, do the "
      "following steps:");
  Label5.SetText("1. Run Sentrel software.");
  Label6.SetText("2. Restart the Service to let Sentrel check it.");
  Label7.SetText("3. If there is no warning message from Sentrel, the service is not SpyWare.");
  Label2.SetText(
      "NOTE: Some Keyboard Filter Drivers is Parts of SpyWare. In Standard Windows OS, there is no Keyboard Filter "
      "Driver. You should remove all Keyboard Filter Drivers in your Computer!");
  Label3.SetText("NOTE: Some Drivers maybe Parts of SpyWare. You should disable all unknown Drivers in your Computer!");
  GroupBox2.SetText(" Some other MS Tools ");
  cmdServiceStart.SetText("&Start");
  cmdServiceStop.SetText("S&top");
  cmdServiceRestart.SetText("&Restart");
  cmdServiceChangeStartupMode.SetText("&Change Startup Mode");
}

LRESULT TfrmMain::MainWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Terminate ends the application's message loop; the message is answered with 0.
  if (msg == WM_CLOSE_PROGRAM) {
    winui::App().Terminate();
    return 0;
  }
  if (msg == WM_APPLY_CHECK_BOX) {
    // wParam carries the id set in BindHandlers. Any other value is ignored, and the message is
    // still answered with 0.
    const int item = static_cast<int>(lParam);
    if (wParam == 1) ListView1MouseUp(item);
    if (wParam == 4) IniListMouseUp(ListView4, "System.ini", item);
    if (wParam == 5) IniListMouseUp(ListView5, "Win.ini", item);
    return 0;
  }
  // Esc: the service Stop button is the window's cancel button while it is enabled and on show.
  if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL && HIWORD(wParam) == BN_CLICKED &&
      (lParam == 0 || reinterpret_cast<HWND>(lParam) == cmdServiceStop.Handle())) {
    // Esc is consumed even when the button is disabled or hidden, so it never reaches
    // DefaultWindowProc.
    if (cmdServiceStop.Enabled() && IsWindowVisible(cmdServiceStop.Handle())) cmdServiceStop.Click();
    return 0;
  }
  return DefaultWindowProc(msg, wParam, lParam);
}

void TfrmMain::ShowError(const std::wstring& message) {
  // The message is narrowed and shown through the application's exception display as a
  // RegistryError.
  winui::App().ShowException(std::make_exception_ptr(winui::RegistryError(Narrow(message))));
}

int TfrmMain::AddEntryIcon(const std::wstring& path) {
  int index = ImageList1.AddIcon(ExtractFileIcon(path).Handle());
  // A failed AddIcon returns a negative index, and 0, the list's first picture, is used instead.
  return index < 0 ? 0 : index;
}

// Real rows carry a pointer into the row vectors or the value 1. Only placeholder rows carry 0.
bool TfrmMain::IsPlaceholder(const winui::ListView& list, int item) { return list.ItemData(item) == 0; }

void TfrmMain::RunTool(const char* file, const char* parameters, const char* text, const char* caption) {
  auto started = reinterpret_cast<INT_PTR>(ShellExecuteA(Handle(), "Open", file, parameters, nullptr, SW_SHOW));
  // ShellExecuteA returns a value above 32 on success, so 32 or less shows the warning.
  if (started <= 32) MessageBoxA(Handle(), text, caption, MB_OK | MB_ICONWARNING);
}

void TfrmMain::cmdMSConfigClck() {
  // "\r" breaks the message box text onto a second line.
  RunTool("msconfig.exe", nullptr, "Error run msconfig.exe!\rYour OS must be Windows 9x or XP!", "Run MS Config");
}

void TfrmMain::cmdServiceManClick() {
  RunTool("services.msc", "/s", "Error run services.msc!\rYour OS must be Windows 2000/XP!", "Run services.msc");
}

void TfrmMain::cmdSysEditClick() { RunTool("Sysedit.exe", nullptr, "Error run Sysedit.exe!", "Run System Ini file editor"); }

void TfrmMain::cmdRegeditClick() { RunTool("regedit.exe", nullptr, "Error run regedit.exe!", "Run regedit.exe"); }

}  // namespace bootwise
