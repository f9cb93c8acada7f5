/*
 * Builds and runs the keylogger list window. The constructor lays the controls out in three bands
 * (a banner, the list with its details group, and a link bar), fills in the pictures and the
 * action menu, and ends with OnCreate, which loads the list. LoadList keeps rows_ parallel to the
 * list's rows, so one row index selects both the shown text and the loaded registry value. Every
 * command works on the selected row and first checks it against rows_. Status changes and
 * forgetting open their own ProgramListKey and close it before the list is reloaded or a message
 * box opens.
 */
#include "list_window.h"

#include <algorithm>

#include "application.h"
#include "common.h"
#include "details_pane.h"
#include "forms.h"
#include "link_addresses.h"
#include "list_artwork.h"
#include "list_colours.h"
#include "list_shell_requests.h"
#include "pictures.h"
#include "tray_window.h"

namespace {

// The bands stack downwards: the list starts below the banner, the details group starts 248 pixels
// lower, and the link bar starts 153 pixels below that. With a banner of height B, the bar
// therefore starts at B + 401.
constexpr int kClientWidth = 574, kClientHeight = 483;
constexpr int kListTop = artwork::BannerHeight, kListHeight = 248;
constexpr int kGroupTop = kListTop + kListHeight, kGroupHeight = 153;
constexpr int kBarTop = kGroupTop + kGroupHeight;

// The status word of a record: the text after its last ":" (nothing when it has none).
std::string StatusOf(const std::string& record) {
  // rfind takes the last colon, so "a:b:DISABLE" gives "DISABLE" and "abc" gives an empty text.
  size_t colon = record.rfind(':');
  return colon == std::string::npos ? std::string() : record.substr(colon + 1);
}

// A copy of a shared system icon, so that the holder may free it.
winui::Icon SystemIcon(LPCSTR id) { return winui::Icon(CopyIcon(LoadIconA(nullptr, id))); }

}  // namespace

// Members are built in declaration order, not in the order of this list. Image1 must exist before
// its children Image3 and Image2, and PopupMenuAction before the menu item references that bind to
// what its Add returns. The comma expressions add the separators S2 and N1 just before Detail
// Information and Refresh. The menu order is therefore Disable, Enable, separator, Detail
// Information, Forget, separator, Refresh.
TfrmList::TfrmList()
    : Form("TfrmList", "", kClientWidth, kClientHeight, WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME,
           UserWindowOwner()),
      // The band's pictures lie on its background picture, side by side.
      Image1(*this, 0, 0, kClientWidth, artwork::BannerHeight),
      Image3(Image1, 0, 0, artwork::BannerTitleWidth, artwork::BannerHeight),
      Image2(Image1, artwork::BannerTitleWidth, 0, kClientWidth - artwork::BannerTitleWidth, artwork::BannerHeight),
      HookerList(*this, 0, kListTop, kClientWidth, kListHeight),
      GroupBoxInf(*this, " Detail Information ", 0, kGroupTop, kClientWidth, kGroupHeight),
      ImageICON(*this, 9, kGroupTop + 17, 32, 32),
      MemoPath(*this, 48, kGroupTop + 19, 422, 34, CreateNamedFont("MS Sans Serif", -11, FW_BOLD)),
      rtfInf(*this, 6, kGroupTop + 54, 560, 90),
      cmdAction(*this, "&Action", 477, kGroupTop + 15, 85, 25),
      panelDown(*this, 0, kBarTop, kClientWidth, artwork::LinkBarHeight),
      // The links lie on the bar's background picture.
      Image10(panelDown, 0, 0, kClientWidth, artwork::LinkBarHeight),
      helpRollover(Image10, 0, 0, artwork::FaqLinkWidth, artwork::LinkBarHeight),
      SupportRollover(Image10, artwork::FaqLinkWidth, 0, artwork::SupportLinkWidth, artwork::LinkBarHeight),
      websiteRollover(Image10, kClientWidth - artwork::EndPieceWidth - artwork::HomeLinkWidth, 0,
                      artwork::HomeLinkWidth, artwork::LinkBarHeight),
      Image9(Image10, kClientWidth - artwork::EndPieceWidth, 0, artwork::EndPieceWidth, artwork::LinkBarHeight),
      mnuDisable(PopupMenuAction.Add("mnuDisable", "&Disable", PictureDisable, [this] { mnuDisableClick(); })),
      mnuEnable(PopupMenuAction.Add("mnuEnable", "&Enable", PictureBootwise, [this] { mnuEnableClick(); })),
      mnuDetailInf(
          (PopupMenuAction.Add("S2", "-"), PopupMenuAction.Add("mnuDetailInf", " Detail Information ", PictureDetails,
                                                               [this] { mnuDetailInfClick(); }))),
      mnuForget(PopupMenuAction.Add("mnuForget", "&Forget", PictureCheckMemory, [this] { mnuForgetClick(); })),
      Refresh1((PopupMenuAction.Add("N1", "-"),
                PopupMenuAction.Add("Refresh1", "Refresh", -1, [this] { Refresh1Click(); }))) {
  SetClientSize(kClientWidth, kClientHeight);
  CenterOnScreen();
  KeepInSwitchList();

  Image1.Stretch = true;
  Image1.SetBitmap(artwork::BannerBackground(kClientWidth, artwork::BannerHeight));
  Image3.SetBitmap(artwork::BannerTitle(artwork::BannerTitleWidth, artwork::BannerHeight, 0, "Keylogger List"));
  Image2.SetBitmap(artwork::BannerTagline(kClientWidth - artwork::BannerTitleWidth, artwork::BannerHeight,
                                          "Programs that watched the keyboard"));

  // The two header pictures go in first so they hold places 0 and 1, which the SetColumnImage
  // calls below use.
  artwork::AddListPictures(ImageList1);
  HookerList.SetSmallImages(&ImageList1);
  HookerList.SetFontByHeight("MS Sans Serif", -13);
  HookerList.AddColumn("Program Path", 470);
  HookerList.AddColumn("Status", 80);
  HookerList.SetColumnImage(0, 0);
  HookerList.SetColumnImage(1, 1);
  HookerList.FillLastColumn();
  HookerList.OnSelectItem = [this](int, bool) { HookerListSelectItem(); };
  HookerList.OnKeyDown = [this](WORD key) { HookerListKeyDown(key); };
  // Only a right-button release opens the action menu, at the cursor.
  HookerList.OnMouseUp = [this](int, winui::ListView::MouseButton button, POINT) {
    if (button == winui::ListView::MouseButton::Right) PopupMenuAction.PopupAtCursor(Handle());
  };

  ImageICON.Transparent = true;
  MemoPath.SetText("MemoPath");
  MemoPath.SetFontColor(ColourRed);
  cmdAction.SetIcon(artwork::MenuArrowGlyph());
  cmdAction.OnClick = [this] { cmdActionClick(); };

  Image10.Stretch = true;
  Image10.SetBitmap(artwork::LinkBarBackground(kClientWidth, artwork::LinkBarHeight));
  Image9.SetBitmap(artwork::LinkBarBackground(artwork::EndPieceWidth, artwork::LinkBarHeight));
  artwork::DressLink(helpRollover, artwork::FaqLinkWidth, artwork::FaqLinkText, [this] { helpRolloverClick(); });
  artwork::DressLink(SupportRollover, artwork::SupportLinkWidth, artwork::SupportLinkText,
                     [this] { SupportRolloverClick(); });
  artwork::DressLink(websiteRollover, artwork::HomeLinkWidth, artwork::HomeLinkText,
                     [this] { websiteRolloverClick(); });
  // The group box goes beneath the icon, path, details and button that it frames, so it does not
  // paint over them.
  SendToBack(GroupBoxInf);

  // The menu pictures come from the tray window's image list; without a tray window the menu has
  // none.
  if (frmTray) PopupMenuAction.SetImages(&frmTray->ImageList1);
  PopupMenuAction.OnPopup = [this] { PopupMenuActionPopup(); };
  OnActivate = [this] { OnActive(); };
  // Focus given to the window itself goes on to the list, where the keys act.
  SetWindowProc([this](UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == WM_SETFOCUS) {
      HookerList.SetFocus();
      return 0;
    }
    return DefaultWindowProc(msg, wParam, lParam);
  });
  // OnCreate runs last, once every control exists, because it loads the list into them.
  OnCreate();
}

void TfrmList::OnCreate() {
  MakeTopmost();
  LoadList();
}

void TfrmList::OnActive() { HookerList.SetFocus(); }

void TfrmList::LoadList() {
  // The list, rows_ and the pictures are emptied together so that row indexes and picture places
  // start anew.
  HookerList.Clear();
  rows_.clear();
  // Keep the two pictures of the column headers; the programs' icons follow them.
  ImageList1.Clear();
  artwork::AddListPictures(ImageList1);
  for (ListValue& value : ProgramListKey().Values()) {
    GetFileIcon(value.name);
    // GetFileIcon reports through FileIconFound and FileIcon. A program without an icon gets
    // picture 0, the eye.
    int image = FileIconFound ? artwork::AddRowPicture(ImageList1, FileIcon.Handle()) : -1;
    int row = HookerList.AddItem(value.name, image < 0 ? 0 : image);
    HookerList.SetSubItem(row, 1, StatusOf(value.record));
    // The value is moved only after its name and record have been used for the row.
    rows_.push_back(std::move(value));
  }
  if (HookerList.Count() > 0) {
    HookerList.Select(0);
  } else {
    ShowEmptyList();
  }
}

void TfrmList::ShowEmptyList() {
  MemoPath.SetText("Program Path");
  // The application's own icon is used, or the system's default when the resource yields none.
  winui::Icon application = winui::Icon::FromResource(IconApplication, 32);
  ImageICON.SetIcon(application.Empty() ? SystemIcon(IDI_APPLICATION) : application);
  rtfInf.Clear();
  AddRichText(rtfInf, "No KeyLogger in the List\r\n", "Times New Roman", 12, ColourNavy, winui::StyleBold);
  // Named again: a rich edit starts a new line in its default font.
  AddRichText(rtfInf, "Sentrel Module\r", "Times New Roman", 12, ColourGray, winui::StyleBold);
}

void TfrmList::ApplyStatusRule(bool disabled) {
  // A denied program can only be enabled, and an allowed one can only be disabled.
  mnuDisable.SetEnabled(!disabled);
  mnuEnable.SetEnabled(disabled);
  MemoPath.SetFontColor(static_cast<COLORREF>(disabled ? ColourNavy : ColourRed));
}

void TfrmList::ShowModulePicture() {
  // The tray window's module picture is shown when it has one, otherwise the system application
  // icon.
  if (frmTray && !frmTray->ImageDLL.Empty()) {
    ImageICON.SetIcon(frmTray->ImageDLL);
  } else {
    ImageICON.SetIcon(SystemIcon(IDI_APPLICATION));
  }
}

void TfrmList::HookerListSelectItem() {
  int row = HookerList.Selected();
  if (row < 0) {
    cmdAction.SetEnabled(false);
    return;
  }
  cmdAction.SetEnabled(true);
  // The wide text keeps characters of the path that lie outside the code page; the icon lookup and
  // the properties request read it back.
  MemoPath.SetWideText(HookerList.WideItemText(row, 0));
  // Only the word DISABLE counts as denied here; any other status, an empty one included, is
  // treated as allowed.
  ApplyStatusRule(HookerList.ItemText(row, 1) == "DISABLE");
  // The icon is looked up from the path just shown, so it matches the selected row.
  GetFileIcon(MemoPath.WideText());
  if (FileIconFound) {
    ImageICON.SetIcon(FileIcon);
  } else {
    ShowModulePicture();
  }
  ShowDetails();
}

void TfrmList::ShowDetails() {
  int row = HookerList.Selected();
  // The bounds check keeps RecordOf from throwing when the list and rows_ disagree.
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
  // The status comes from the list's column, not from the record, whose status word stays as
  // loaded after SetStatus.
  FillDetailsPane(rtfInf, RecordOf(row), HookerList.ItemText(row, 1));
}

void TfrmList::SetStatus(const std::string& status) {
  int row = HookerList.Selected();
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
  {
    // The key is opened in its own block so it is closed before the message box waits.
    ProgramListKey listKey;
    const std::string& record = RecordOf(row);
    size_t colon = record.rfind(':');
    if (listKey.Opened() && colon != std::string::npos) {
      const std::wstring& name = NameOf(row);
      // Stored at its own length; a value removed meanwhile is created again.
      listKey.WriteRecord(name, record.substr(0, colon + 1) + status);
      // The word read back, not the one asked for, goes into the list and decides the colours:
      // anything but ENABLE, an empty read included, counts as denied.
      const std::string stored = StatusOf(listKey.ReadRecord(name));
      HookerList.SetSubItem(row, 1, stored);
      ApplyStatusRule(stored != "ENABLE");
    }
  }
  ShowDetails();
  // The message box must not hide behind the topmost window.
  LeaveTopmost();
  busy_ = true;
  struct Done {
    bool& busy;
    // Done clears busy_ when the scope ends, even if ShowMessage throws.
    ~Done() { busy = false; }
  } done{busy_};
  winui::App().ShowMessage(RestartMessage);
  // The window becomes topmost again once the message has been closed.
  MakeTopmost();
}

void TfrmList::mnuEnableClick() { SetStatus("ENABLE"); }

void TfrmList::mnuDisableClick() { SetStatus("DISABLE"); }

void TfrmList::mnuForgetClick() {
  int row = HookerList.Selected();
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
  {
    ProgramListKey listKey;
    if (!listKey.Opened()) return;
    // The key is closed before LoadList, which reads the values through a key of its own.
    listKey.Forget(NameOf(row));
  }
  // The list is reloaded whether or not the value was deleted.
  LoadList();
  // The row that took the forgotten one's place, or the last row; also when other programs removed
  // values meanwhile.
  int count = HookerList.Count();
  // Forgetting row 2 of five leaves four rows and selects row 2, the former row 3. Forgetting row
  // 4 selects min(4, 3) = 3, the new last row.
  if (count > 0) HookerList.Select(std::min(row, count - 1));
}

// The properties sheet is requested for the path in MemoPath, in its wide form.
void TfrmList::mnuDetailInfClick() { RunShellRequest({ShellVerb::Properties, Handle(), MemoPath.WideText()}); }

void TfrmList::Refresh1Click() { LoadList(); }

void TfrmList::cmdActionClick() {
  if (HookerList.Selected() < 0) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  // The menu opens at the mouse position, which after a click lies on the button.
  PopupMenuAction.Popup(cursor.x, cursor.y, Handle());
}

void TfrmList::PopupMenuActionPopup() {
  // The commands are enabled anew each time the menu opens, so they follow the current selection
  // and status.
  int row = HookerList.Selected();
  if (row < 0) {
    mnuDisable.SetEnabled(false);
    mnuEnable.SetEnabled(false);
    mnuForget.SetEnabled(false);
    mnuDetailInf.SetEnabled(false);
    return;
  }
  ApplyStatusRule(HookerList.ItemText(row, 1) == "DISABLE");
  mnuForget.SetEnabled(true);
  mnuDetailInf.SetEnabled(true);
}

void TfrmList::HookerListKeyDown(WORD key) {
  switch (key) {
    case VK_DELETE:
      // Keys go through the menu items, so Delete, Enter and F5 run the same handlers as Forget,
      // Detail Information and Refresh.
      mnuForget.Click();
      break;
    case VK_RETURN:
      mnuDetailInf.Click();
      break;
    case VK_F5:
      Refresh1.Click();
      break;
    default:
      break;
  }
}

void TfrmList::OpenURL(const std::string& address) {
  // The owner is the application's window, not this list window.
  RunShellRequest({ShellVerb::Open, winui::App().Handle(), address});
}

void TfrmList::helpRolloverClick() { OpenURL(FaqPageAddress); }

void TfrmList::SupportRolloverClick() { OpenURL(SupportPageAddress); }

void TfrmList::websiteRolloverClick() { OpenURL(HomePageAddress); }
