// The list window against the real registry list of this prefix: loading, status changes, Forget, the
// action menu and its keys, and the links.
#include "list_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "forms.h"
#include "link_addresses.h"
#include "list_colours.h"
#include "list_test_fixture.h"
#include "tray_window.h"
#include "wide_text.h"
#include "winui.h"

using namespace list_test;

namespace {

// Records as the hook library writes them.
constexpr char kAllowedLL[] = "A:LL:2007/03/05-09.07.02:ENABLE";
// Each record is a colon-separated text. The status the list shows in its second column is the
// text after the last colon, so "W:HH:...:DISABLE" shows DISABLE. The two-letter field decides the
// Called Function line in the details.
constexpr char kDeniedHH[] = "W:HH:2008/11/30-23.59.59:DISABLE";
constexpr char kAllowedGK[] = "A:GK:2010/01/02-03.04.05:ENABLE";

// Each test starts and ends with the registry list key deleted. Values seeded by one test
// therefore never reach the next test's window, and a failed test leaves nothing behind in the
// prefix.
class ListWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    winui::App().Initialize();
    winui::App().SetTitle("Sentrel");
  }
  void SetUp() override { DeleteListKey(); }
  void TearDown() override { DeleteListKey(); }

  // Gives one "path|status" string per row, in the order the list shows them. One comparison then
  // checks the sort order and both columns together. A value without a status gives "path|" with
  // nothing after the bar.
  static std::vector<std::string> Rows(const TfrmList& form) {
    std::vector<std::string> rows;
    for (int i = 0; i < form.HookerList.Count(); ++i)
      rows.push_back(form.HookerList.ItemText(i, 0) + "|" + form.HookerList.ItemText(i, 1));
    return rows;
  }
  // Reads only the WS_EX_TOPMOST bit of the extended style. A window raised with SetWindowPos but
  // without that bit counts as not topmost.
  static bool Topmost(HWND window) { return (GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }
};

TEST_F(ListWindowTest, LoadsOneSortedRowPerValueSelectsTheFirstAndShowsItsDetails) {
  // Only this test's own executable has an icon of its own. Seeding its path as a record gives one
  // row with a real picture, and under Wine its drive letter z: sorts after every c: path.
  std::string lower = OwnPath();  // this program carries the application's icon; its drive sorts last
  // Folds only ASCII A–Z to lowercase, which matches the other seeded names. The z: check below
  // then needs only one case.
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  ASSERT_EQ(lower.substr(0, 2), "z:");
  SeedRecord("c:\\tools\\spy.exe", kDeniedHH);
  SeedRecord(lower, kAllowedLL);
  SeedRecord("c:\\apps\\board.dll", kAllowedGK);
  // A DWORD value holds no text. Its row must still load, with an empty status column, and it
  // sorts among the others by name.
  SeedValue("c:\\odd\\number.exe", REG_DWORD, {1, 0, 0, 0});  // never written by the library

  TfrmList form;
  EXPECT_TRUE(Topmost(form.Handle()));
  // Rows are sorted by name. Here board.dll < number.exe < spy.exe < z:..., so the DWORD row comes
  // second and the own-path row comes last.
  const std::vector<std::string> sorted = {"c:\\apps\\board.dll|ENABLE", "c:\\odd\\number.exe|",
                                           "c:\\tools\\spy.exe|DISABLE", lower + "|ENABLE"};
  EXPECT_EQ(Rows(form), sorted);
  EXPECT_EQ(form.RecordOf(0), kAllowedGK) << "the record is read up to its first NUL";

  ASSERT_EQ(form.HookerList.Selected(), 0);
  EXPECT_EQ(form.MemoPath.Text(), "c:\\apps\\board.dll");
  // The details shown for the first row follow from its status: ENABLE makes the path red,
  // disables Enable in the menu and enables Disable.
  EXPECT_EQ(form.MemoPath.FontColor(), static_cast<COLORREF>(ColourRed)) << "an allowed program is red";
  EXPECT_TRUE(form.cmdAction.Enabled());
  EXPECT_FALSE(form.mnuEnable.Enabled());
  EXPECT_TRUE(form.mnuDisable.Enabled());
  // The rich edit's plain text ends each line with a bare \r. The first 47 characters cover the
  // whole first line and the start of the second, so the check pins both the function text chosen
  // for GK and the line break.
  EXPECT_EQ(form.rtfInf.PlainText().substr(0, 47), "Called Function: Get[Async]KeyState(vKey)\rDetec");
  EXPECT_FALSE(form.ImageICON.PictureIcon().Empty()) << "a file without icons shows the generic module picture";

  // Pictures: a program file with an icon gets one of its own behind the two header pictures, the others 0.
  for (int row = 0; row < form.HookerList.Count(); ++row) {
    // Slots 0 and 1 of the image list are taken, so the first picture the list adds for a row gets
    // index 2. Every other row, the DWORD one included, shows picture 0.
    bool hasIcon = form.HookerList.ItemText(row, 0) == lower;
    EXPECT_EQ(form.HookerList.ItemImage(row), hasIcon ? 2 : 0) << form.HookerList.ItemText(row, 0);
  }

  // Every row picture ends in a clear strip, which keeps the row's text off its picture.
  auto images = reinterpret_cast<HIMAGELIST>(SendMessageA(form.HookerList.Handle(), LVM_GETIMAGELIST, LVSIL_SMALL, 0));
  int pictureWidth = 0, pictureHeight = 0;
  ASSERT_TRUE(ImageList_GetIconSize(images, &pictureWidth, &pictureHeight));
  EXPECT_EQ(pictureHeight, 16);
  // The width must be at least 19, that is a 16-pixel picture plus a gap of 3 pixels. The loop
  // below checks those extra columns.
  ASSERT_GE(pictureWidth, 19) << "room for a 16-pixel picture and a gap";
  // Each picture is drawn with transparency onto a white bitmap in a memory DC. Any pixel that is
  // not white afterwards is ink from the picture.
  HDC dc = CreateCompatibleDC(nullptr);
  winui::Bitmap canvas = winui::Bitmap::Create(pictureWidth, pictureHeight, RGB(255, 255, 255));
  HGDIOBJ old = SelectObject(dc, canvas.Handle());
  for (int i = 0; i < ImageList_GetImageCount(images); ++i) {
    RECT all{0, 0, pictureWidth, pictureHeight};
    // The canvas is repainted white before each draw, so ink from the previous picture is never
    // counted against this one.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ImageList_Draw(images, i, dc, 0, 0, ILD_TRANSPARENT);
    int inked = 0;
    // Checks only the columns right of the 16-pixel picture. With a width of 19 that is columns
    // 16, 17 and 18 of 16 rows, 48 pixels, all of which must stay white.
    for (int x = 16; x < pictureWidth; ++x)
      for (int y = 0; y < pictureHeight; ++y) inked += GetPixel(dc, x, y) != RGB(255, 255, 255);
    EXPECT_EQ(inked, 0) << "picture " << i;
  }
  // Puts the DC's original bitmap back before deleting the DC, so the canvas is not still selected
  // into a DC while it is being freed.
  SelectObject(dc, old);
  DeleteDC(dc);

  // A denied program is navy and offers Enable; a value that holds no text names no function.
  for (int row = 0; row < form.HookerList.Count(); ++row) {
    const std::string status = form.HookerList.ItemText(row, 1);
    // Selecting a row refreshes the path, its colour, the menu states and the details, the same
    // way a user's click would.
    form.HookerList.Select(row);
    if (status == "DISABLE") {
      EXPECT_EQ(form.MemoPath.FontColor(), static_cast<COLORREF>(ColourNavy));
      EXPECT_TRUE(form.mnuEnable.Enabled());
      EXPECT_FALSE(form.mnuDisable.Enabled());
    }
    // Only the DWORD row has an empty status. Its details must fall back to "Unknown" instead of
    // reading a function from bytes that are not text.
    if (status.empty()) {
      EXPECT_EQ(form.rtfInf.PlainText().substr(0, 25), "Called Function: Unknown\r");
    }
  }
}

// Runs twice, once with the key absent and once with the key present but empty. Both must give the
// same texts and formatting.
TEST_F(ListWindowTest, EmptyOrMissingListShowsTheEmptyListTexts) {
  for (bool keyExists : {false, true}) {
    SCOPED_TRACE(keyExists ? "empty key" : "missing key");
    DeleteListKey();
    if (keyExists) {
      HKEY key = nullptr;
      // Creates the list key with no values in it. This is the second case, where opening the key
      // succeeds but the enumeration finds nothing.
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, ListKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
      RegCloseKey(key);
    }
    TfrmList form;
    EXPECT_EQ(form.HookerList.Count(), 0);
    EXPECT_EQ(form.MemoPath.Text(), "Program Path");
    EXPECT_FALSE(form.ImageICON.PictureIcon().Empty());
    // The header line has 24 characters and its \r sits at offset 24, so "Sentrel Module" starts
    // at offset 25. Select(0, 5) lies inside the header and Select(26, 7) lies inside the footer.
    EXPECT_EQ(form.rtfInf.PlainText(), "No KeyLogger in the List\rSentrel Module\r");
    form.rtfInf.Select(0, 5);
    winui::TextAttributes head = form.rtfInf.SelAttributes();
    EXPECT_EQ(head.name, "Times New Roman");
    EXPECT_EQ(head.size, 12);
    EXPECT_EQ(head.color, static_cast<COLORREF>(ColourNavy));
    EXPECT_EQ(head.styles, winui::StyleBold);
    form.rtfInf.Select(26, 7);
    winui::TextAttributes foot = form.rtfInf.SelAttributes();
    EXPECT_EQ(foot.name, "Times New Roman") << "same font and size";
    EXPECT_EQ(foot.color, static_cast<COLORREF>(ColourGray));
    EXPECT_EQ(foot.styles, winui::StyleBold);
  }
}

// Each case loads a window with one row, changes its status and checks four things: the stored
// value, the restart box, the window's topmost state around the box, and what the row and details
// show afterwards.
TEST_F(ListWindowTest, SetStatusRewritesTheRecordAtItsOwnLengthAndAsksForARestart) {
  struct Case {
    const char* what;
    const char* seeded;  // null: the value was removed after loading
    const char* status;
    const char* expectedData;  // null: the value is left as it was
    const char* expectedColumn;
  };
  const Case cases[] = {
      {"disable an allowed program", kAllowedLL, "DISABLE", "A:LL:2007/03/05-09.07.02:DISABLE", "DISABLE"},
      {"enable a denied program", kDeniedHH, "ENABLE", "W:HH:2008/11/30-23.59.59:ENABLE", "ENABLE"},
      {"the status it already has", kAllowedLL, "ENABLE", "A:LL:2007/03/05-09.07.02:ENABLE", "ENABLE"},
      {"a text without a colon", "garbage", "DISABLE", nullptr, ""},
      {"a value deleted meanwhile", nullptr, "DISABLE", "A:LL:2007/03/05-09.07.02:DISABLE", "DISABLE"},
      {"a long record", "W:MM:2009/09/09-09.09.09:note:with:many:colons:and:a:long:tail:ENABLE", "DISABLE",
       "W:MM:2009/09/09-09.09.09:note:with:many:colons:and:a:long:tail:DISABLE", "DISABLE"},
  };
  const std::string name = "c:\\tools\\spy.exe";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteListKey();
    // A null seed still seeds kAllowedLL, so the window loads a normal row. The value is deleted
    // only after loading, which simulates a record removed while the window is open.
    SeedRecord(name, c.seeded ? c.seeded : kAllowedLL);
    TfrmList form;
    ASSERT_EQ(form.HookerList.Selected(), 0);
    if (!c.seeded) DeleteValue(name);
    // Taken after any deletion, so "nothing is written" is checked against what the registry holds
    // at the moment SetStatus runs.
    const std::string before = ReadStored(name).bytes;

    // Starts at true, so the check below fails unless the answerer's callback saw the window lose
    // topmost while the box was up.
    bool topmostDuringBox = true;
    {
      // The callback samples the window's topmost bit while the restart box is open. This shows
      // whether the window stepped down so the box could appear above it.
      MessageBoxAnswerer answerer([&] { topmostDuringBox = Topmost(form.Handle()); });
      form.SetStatus(c.status);
      EXPECT_EQ(answerer.Count(), 1);
      EXPECT_EQ(answerer.caption, "Sentrel");
      EXPECT_EQ(answerer.text, RestartMessage);
    }
    // The window drops topmost for the box and must get it back once the box is answered.
    EXPECT_FALSE(topmostDuringBox) << "the box must not hide behind the window";
    EXPECT_TRUE(Topmost(form.Handle()));

    Stored stored = ReadStored(name);
    if (c.expectedData) {
      ASSERT_TRUE(stored.exists);
      EXPECT_EQ(stored.type, static_cast<DWORD>(REG_SZ));
      // The stored bytes are exactly the new text plus one NUL. For example, "W:HH:...:DISABLE" is
      // 32 bytes with its NUL, and after ENABLE the value is 31 characters plus a NUL, also 32
      // bytes. No leftover tail of the old status stays behind.
      EXPECT_EQ(stored.bytes, std::string(c.expectedData) + '\0') << "stored at its own length";
    } else {
      EXPECT_EQ(stored.bytes, before) << "nothing is written";
    }
    EXPECT_EQ(form.HookerList.ItemText(0, 1), c.expectedColumn);
    if (c.expectedData) {
      // The menu, the path colour and the details line all follow the new status. The loaded
      // record itself stays unchanged, which the last check confirms.
      bool enabled = std::string(c.expectedColumn) == "ENABLE";
      EXPECT_EQ(form.mnuEnable.Enabled(), !enabled);
      EXPECT_EQ(form.mnuDisable.Enabled(), enabled);
      EXPECT_EQ(form.MemoPath.FontColor(), static_cast<COLORREF>(enabled ? ColourRed : ColourNavy));
      EXPECT_NE(form.rtfInf.PlainText().find(std::string("Status: ") + c.expectedColumn + "\r"), std::string::npos);
      EXPECT_EQ(form.RecordOf(0), c.seeded ? c.seeded : kAllowedLL) << "the loaded record stays as it was";
    }
  }
}

// Opening the list from the tray while SetStatus waits in its restart box must hand back the same
// window. Replacing it would free the window whose method is still running.
TEST_F(ListWindowTest, TrayKeepsTheListWindowThatWaitsInItsRestartMessage) {
  SeedRecord("c:\\tools\\spy.exe", kAllowedLL);
  TfrmTray tray;
  frmTray = &tray;
  tray.ShowKeyloggerList();
  TfrmList* shown = frmList;
  ASSERT_NE(shown, nullptr);
  // The user opens the list from the tray again while the restart message is up.
  TfrmList* duringBox = nullptr;
  // The timer disables itself first so it fires only once. It fires inside the message box's modal
  // loop, which is where the second ShowKeyloggerList call happens.
  winui::Timer reopen(20, [&] {
    reopen.SetEnabled(false);
    tray.ShowKeyloggerList();
    duringBox = frmList;
  });
  reopen.SetEnabled(true);
  {
    // The answerer waits 400 ms before closing the box. This keeps the box open long enough for
    // the 20 ms timer to fire inside it.
    MessageBoxAnswerer answerer([] { Sleep(400); });
    shown->SetStatus("DISABLE");
    EXPECT_EQ(answerer.Count(), 1);
  }
  EXPECT_EQ(duringBox, shown) << "the waiting window must stay alive";
  EXPECT_FALSE(shown->Busy());
  // Once the box is closed the window is no longer busy. A new ShowKeyloggerList call then gives a
  // window that reads the value as rewritten, so the row shows DISABLE.
  tray.ShowKeyloggerList();
  EXPECT_NE(frmList, nullptr);
  EXPECT_EQ(frmList->HookerList.ItemText(0, 1), "DISABLE") << "a fresh window once the box is closed";
  // The test frees the tray's current list window and clears both globals, so later tests start
  // with no list window and no tray.
  delete frmList;
  frmList = nullptr;
  frmTray = nullptr;
}

TEST_F(ListWindowTest, ListWindowReplacedUnderItsOpenActionMenuGoesOnlyOnceTheClickIsHandled) {
  SeedRecord("c:\\tools\\spy.exe", kAllowedLL);
  TfrmTray tray;
  frmTray = &tray;
  tray.ShowKeyloggerList();
  TfrmList* first = frmList;
  ASSERT_NE(first, nullptr);
  HWND firstWindow = first->Handle();
  // While the action menu is open (a question's dialog would let the tray icon answer), the user opens
  // the list from the tray again.
  TfrmList* second = nullptr;
  bool keptWhileMenuOpen = false;
  // The timer fires inside the popup menu's own message loop. It opens the list again, notes
  // whether the first window still exists but is hidden, and then closes the menu with EndMenu so
  // the click handler can return.
  winui::Timer reopen(50, [&] {
    reopen.SetEnabled(false);
    tray.ShowKeyloggerList();
    second = frmList;
    keptWhileMenuOpen = IsWindow(firstWindow) && !IsWindowVisible(firstWindow);
    EndMenu();
  });
  reopen.SetEnabled(true);
  // The Action button's click as the button reports it to its window.
  HWND button = first->cmdAction.Handle();
  // SendMessage runs the button's click handler synchronously, menu loop included, and returns
  // only after that handler has finished.
  SendMessageA(firstWindow, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
  EXPECT_TRUE(keptWhileMenuOpen) << "the window whose handler runs must stay, hidden";
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_TRUE(IsWindowVisible(second->Handle()));
  // Pumping lets the deferred release of the first window run. It is destroyed only after its
  // handler has returned, never during it.
  Pump(300);
  EXPECT_FALSE(IsWindow(firstWindow)) << "freed once its handler has returned";
  delete frmList;
  frmList = nullptr;
  frmTray = nullptr;
}

TEST_F(ListWindowTest, SetStatusWithoutASelectedRowDoesNothing) {
  SeedRecord("c:\\tools\\spy.exe", kAllowedLL);
  TfrmList form;
  form.HookerList.Deselect();
  // With no row selected the Action button is disabled. SetStatus must then do nothing: no box
  // opens and the value keeps its original 31-character record.
  EXPECT_FALSE(form.cmdAction.Enabled());
  MessageBoxAnswerer answerer;
  form.SetStatus("DISABLE");
  // Pumping gives any posted message box time to appear before the count is checked.
  Pump(300);
  EXPECT_EQ(answerer.Count(), 0);
  EXPECT_EQ(ReadStored("c:\\tools\\spy.exe").bytes.substr(0, 31), kAllowedLL);
}

// The cases are: forgetting the last of five selects the new last (row 3); forgetting row 1 or row
// 0 selects the row that moved into its place; forgetting the only row leaves no selection (-1).
TEST_F(ListWindowTest, ForgetDeletesTheValueAndSelectsTheRowThatTookItsPlace) {
  struct Case {
    int rows, forget, expectedSelection;
  };
  for (const Case& c : {Case{5, 4, 3}, Case{5, 1, 1}, Case{5, 0, 0}, Case{1, 0, -1}}) {
    SCOPED_TRACE("forget row " + std::to_string(c.forget) + " of " + std::to_string(c.rows));
    DeleteListKey();
    std::vector<std::string> names;
    // The names sort in the order they are seeded, so row i shows names[i] until a row is
    // forgotten.
    for (int i = 0; i < c.rows; ++i) {
      names.push_back("c:\\p\\program" + std::to_string(i) + ".exe");
      SeedRecord(names.back(), kAllowedLL);
    }
    TfrmList form;
    form.HookerList.Select(c.forget);
    form.mnuForgetClick();
    EXPECT_FALSE(ReadStored(names[static_cast<size_t>(c.forget)]).exists);
    EXPECT_EQ(form.HookerList.Count(), c.rows - 1);
    EXPECT_EQ(form.HookerList.Selected(), c.expectedSelection);
    if (c.expectedSelection >= 0) {
      EXPECT_EQ(form.MemoPath.Text(),
                names[static_cast<size_t>(c.expectedSelection + (c.expectedSelection >= c.forget))]);
    } else {
      EXPECT_EQ(form.MemoPath.Text(), "Program Path");
    }
  }
}

// What the list and the path show, as the controls hold it (not their code-page copies).
std::wstring WideRowText(const TfrmList& form, int row) {
  wchar_t text[MAX_PATH] = {};
  LVITEMW item{};
  item.pszText = text;
  item.cchTextMax = MAX_PATH;
  // The wide message returns the text as the control holds it, not a code-page copy. The zeroed
  // iSubItem selects column 0, and the buffer holds at most MAX_PATH characters including the NUL.
  SendMessageW(form.HookerList.Handle(), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
  return text;
}

std::wstring WideWindowText(HWND window) {
  wchar_t text[MAX_PATH] = {};
  // Names longer than MAX_PATH - 1 characters come back cut off, but every path in these tests is
  // shorter.
  GetWindowTextW(window, text, MAX_PATH);
  return text;
}

TEST_F(ListWindowTest, ProgramsOutsideTheCodePageAreShownChangedAndForgottenByTheirOwnNames) {
  // Through the code page both read "c:\tools\spy?.exe".
  const std::wstring greek = L"c:\\tools\\spy\x03BB.exe", chinese = L"c:\\tools\\spy\x9375.exe";
  SeedWideRecord(greek, kDeniedHH);
  SeedWideRecord(chinese, kAllowedLL);
  SeedRecord("c:\\tools\\plain.exe", kAllowedGK);
  TfrmList form;
  ASSERT_EQ(form.HookerList.Count(), 3);
  int greekRow = -1, chineseRow = -1;
  // The rows are found by their wide text because the two look-alikes have the same narrow text.
  // Their order cannot be told from the code-page names.
  for (int row = 0; row < 3; ++row) {
    if (WideRowText(form, row) == greek) greekRow = row;
    if (WideRowText(form, row) == chinese) chineseRow = row;
  }
  ASSERT_GE(greekRow, 0) << "the list shows the real name";
  ASSERT_GE(chineseRow, 0);
  EXPECT_EQ(form.RecordOf(greekRow), kDeniedHH);
  EXPECT_EQ(form.HookerList.ItemText(greekRow, 1), "DISABLE");
  EXPECT_EQ(form.RecordOf(chineseRow), kAllowedLL);

  form.HookerList.Select(chineseRow);
  EXPECT_EQ(WideWindowText(form.MemoPath.Handle()), chinese);
  EXPECT_EQ(form.MemoPath.FontColor(), static_cast<COLORREF>(ColourRed));
  {
    ShellRecorder shell;
    // The detail request must carry the selected row's own wide name. The code-page copy would
    // name a different file.
    form.mnuDetailInfClick();
    ASSERT_EQ(shell.requests.size(), 1u);
    EXPECT_EQ(shell.requests[0].file, chinese);
  }

  // Denying one rewrites its own value only.
  {
    MessageBoxAnswerer answerer;
    form.SetStatus("DISABLE");
    EXPECT_EQ(answerer.Count(), 1);
  }
  const std::string denied = "A:LL:2007/03/05-09.07.02:DISABLE";
  // The rewritten value holds the new record as wide characters plus one terminating NUL, at its
  // own length.
  EXPECT_EQ(ReadWideStored(chinese), std::wstring(denied.begin(), denied.end()) + L'\0');
  EXPECT_EQ(form.HookerList.ItemText(chineseRow, 1), "DISABLE");
  // The look-alike's value must be left as it was seeded: 101 wide characters, the record followed
  // by NULs.
  std::wstring greekData(101, L'\0');
  std::copy(kDeniedHH, kDeniedHH + strlen(kDeniedHH), greekData.begin());
  EXPECT_EQ(ReadWideStored(greek), greekData);

  // Forget deletes the selected program's value, not its look-alike's.
  form.HookerList.Select(greekRow);
  form.mnuForgetClick();
  // The result is used as a boolean here, false when the value no longer exists. Only the Greek
  // name's value is gone.
  EXPECT_FALSE(ReadWideStored(greek));
  EXPECT_TRUE(ReadWideStored(chinese));
  ASSERT_EQ(form.HookerList.Count(), 2);
  EXPECT_TRUE(WideRowText(form, 0) == chinese || WideRowText(form, 1) == chinese);
}

TEST_F(ListWindowTest, ActionMenuStatesGateTheKeysAndF5Reloads) {
  SeedRecord("c:\\b\\denied.exe", kDeniedHH);
  SeedRecord("c:\\c\\allowed.exe", kAllowedLL);
  TfrmList form;
  ShellRecorder shell;
  HWND list = form.HookerList.Handle();

  // Opened over nothing: everything but Refresh is greyed, and Delete and Enter stay dead until the
  // menu opens again with a row selected.
  form.HookerList.Deselect();
  form.PopupMenuActionPopup();
  EXPECT_FALSE(form.mnuDisable.Enabled());
  EXPECT_FALSE(form.mnuEnable.Enabled());
  EXPECT_FALSE(form.mnuForget.Enabled());
  EXPECT_FALSE(form.mnuDetailInf.Enabled());
  EXPECT_TRUE(form.Refresh1.Enabled());
  form.HookerList.Select(0);
  // Row 0 is selected now, but Delete and Enter follow the menu states recorded while nothing was
  // selected. No row is forgotten and no shell request is made.
  SendMessageA(list, WM_KEYDOWN, VK_DELETE, 0);
  SendMessageA(list, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(form.HookerList.Count(), 2);
  EXPECT_TRUE(shell.requests.empty());

  // Opened over the denied row: Enable offered, Forget and Detail Information back.
  form.PopupMenuActionPopup();
  EXPECT_TRUE(form.mnuEnable.Enabled());
  EXPECT_FALSE(form.mnuDisable.Enabled());
  EXPECT_TRUE(form.mnuForget.Enabled());
  EXPECT_TRUE(form.mnuDetailInf.Enabled());

  // Enter: the properties sheet of the file that the path shows.
  SendMessageA(list, WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_EQ(shell.requests.size(), 1u);
  EXPECT_EQ(shell.requests[0].verb, ShellVerb::Properties);
  EXPECT_EQ(winui::Narrow(shell.requests[0].file), "c:\\b\\denied.exe");
  EXPECT_EQ(shell.requests[0].owner, form.Handle());

  // F5 shows what the hook library recorded since, and selects the first row again.
  SeedRecord("c:\\a\\new.exe", kAllowedGK);
  form.HookerList.Select(1);
  SendMessageA(list, WM_KEYDOWN, VK_F5, 0);
  ASSERT_EQ(form.HookerList.Count(), 3);
  EXPECT_EQ(form.HookerList.ItemText(0, 0), "c:\\a\\new.exe");
  EXPECT_EQ(form.HookerList.Selected(), 0);

  // Delete forgets the selected program.
  SendMessageA(list, WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_FALSE(ReadStored("c:\\a\\new.exe").exists);
  EXPECT_EQ(form.HookerList.Count(), 2);
}

// Counts the menus that open in this process and closes each by cancelling its owner's mode.
class MenuCanceller {
 public:
  // A worker thread checks every 10 ms for a visible window of the standard popup-menu class. It
  // counts each menu once and posts WM_CANCELMODE to the owner to close it, then waits until that
  // menu is hidden so the same menu is not counted twice.
  explicit MenuCanceller(HWND owner) : owner_(owner) {
    worker_ = std::thread([this] {
      while (!stop_) {
        if (HWND menu = FindWindowA("#32768", nullptr); menu && IsWindowVisible(menu)) {
          ++opened_;
          PostMessageA(owner_, WM_CANCELMODE, 0, 0);
          while (IsWindowVisible(menu) && !stop_) Sleep(10);
        }
        Sleep(10);
      }
    });
  }
  // Both loops check stop_, so join returns within about one 10 ms sleep even if a menu is still
  // up.
  ~MenuCanceller() {
    stop_ = true;
    worker_.join();
  }
  int Opened() const { return opened_; }

 private:
  HWND owner_;
  // Both members are atomic because the worker thread writes them while the test thread reads
  // them.
  std::atomic<bool> stop_{false};
  std::atomic<int> opened_{0};
  std::thread worker_;
};

TEST_F(ListWindowTest, ActionButtonOpensTheMenuOnlyForASelectedRow) {
  SeedRecord("c:\\b\\denied.exe", kDeniedHH);
  TfrmList form;
  form.Show();
  MenuCanceller menus(form.Handle());
  form.HookerList.Deselect();
  // With no row selected the click opens no menu. The pump gives a menu time to appear before the
  // count is checked.
  form.cmdActionClick();
  Pump(200);
  EXPECT_EQ(menus.Opened(), 0);

  form.HookerList.Select(0);
  // Forget is disabled beforehand so the test can show that the click recomputes every menu state
  // as the menu opens.
  form.mnuForget.SetEnabled(false);
  form.cmdActionClick();
  // cmdActionClick returns only after the canceller has closed the menu, so the count is already 1
  // without pumping.
  EXPECT_EQ(menus.Opened(), 1);
  EXPECT_TRUE(form.mnuForget.Enabled()) << "the states are set as the menu opens";
  EXPECT_TRUE(form.mnuEnable.Enabled());
}

TEST_F(ListWindowTest, EnterReachesTheListThroughTheDialogKeys) {
  SeedRecord("c:\\b\\denied.exe", kDeniedHH);
  TfrmList form;
  form.Show();
  form.HookerList.SetFocus();
  ShellRecorder shell;
  // The key is posted rather than sent, so it passes through the message loop where the dialog-key
  // handling runs before the list sees it.
  PostMessageA(form.HookerList.Handle(), WM_KEYDOWN, VK_RETURN, 0);
  Pump(200);
  ASSERT_EQ(shell.requests.size(), 1u) << "the dialog's Enter handling must leave Enter to the list";
  EXPECT_EQ(winui::Narrow(shell.requests[0].file), "c:\\b\\denied.exe");
}

// Releasing the mouse button inside each link picture asks the shell to open its page. The owner
// is the application's window, not this form.
TEST_F(ListWindowTest, LinkPicturesOpenTheirPagesWithTheApplicationWindowAsOwner) {
  TfrmList form;
  ShellRecorder shell;
  for (TRolloverImage* link : {&form.helpRollover, &form.SupportRollover, &form.websiteRollover})
    SendMessageA(link->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  ASSERT_EQ(shell.requests.size(), 3u);
  const char* expected[] = {FaqPageAddress, SupportPageAddress, HomePageAddress};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(shell.requests[i].verb, ShellVerb::Open);
    EXPECT_EQ(winui::Narrow(shell.requests[i].file), expected[i]);
    EXPECT_EQ(shell.requests[i].owner, winui::App().Handle());
  }
  EXPECT_NE(std::string(SupportPageAddress).find("support.php?prod=Sentrel"), std::string::npos);
  EXPECT_NE(std::string(FaqPageAddress).find("faq/index.php?catid=5"), std::string::npos);
}

}  // namespace
