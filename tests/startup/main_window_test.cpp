// The startup manager's window in this process, on the prefix's real registry and files: placeholder
// rows, check boxes applied by real mouse clicks, the entry menu, and the keys that the lists swallow.
#include <gtest/gtest.h>
#include <windows.h>

#include "app_helpers.h"
#include "list_rows.h"
#include "machine_fixture.h"
#include "main_window.h"
#include "message_box.h"
#include "shortcut_file.h"
#include "window_environment.h"

using namespace bootwise;
using namespace testing_registry;

namespace {

// Registered during static initialization, so the environment is in place before any test runs.
// gtest owns it from then on.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WindowEnvironment);

const std::wstring kRun = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::wstring kRunBak = kRun + L"_Bak";

// A click as the mouse makes it: press and release at a point of the list's client area.
void ClickAt(winui::ListView& list, POINT point) {
  // Both messages are sent synchronously with client coordinates, as a real click delivers them.
  // Pump then handles whatever the click queued before the test checks anything.
  LPARAM at = MAKELPARAM(point.x, point.y);
  SendMessageW(list.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(list.Handle(), WM_LBUTTONUP, 0, at);
  Pump();
}

// Where a row's check box is: left of the row's icon.
POINT CheckBoxOf(winui::ListView& list, int item) {
  RECT icon{};
  // On input LVM_GETITEMRECT reads the wanted part from the left field. On output it overwrites
  // the whole rect.
  icon.left = LVIR_ICON;
  SendMessageW(list.Handle(), LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&icon));
  // Eight pixels left of the icon, at its vertical middle. An icon spanning top 20 to bottom 36
  // gives the point (left - 8, 28).
  return {icon.left - 8, (icon.top + icon.bottom) / 2};
}

// Ten pixels into the label: a click that hits the row but misses its check box.
POINT TextOf(winui::ListView& list, int item) {
  RECT label{};
  label.left = LVIR_LABEL;
  SendMessageW(list.Handle(), LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&label));
  return {label.left + 10, (label.top + label.bottom) / 2};
}

// Rows are looked up by caption because their order comes from the registry. Returns -1 when no
// first column matches.
int FindRow(winui::ListView& list, const std::wstring& caption) {
  for (int i = 0; i < list.Count(); ++i)
    if (RowText(list, i) == caption) return i;
  return -1;
}

// The StartupMachine member is built before each test body and destroyed after it. So the window,
// a local in the body, always opens on wiped locations.
class MainWindow : public ::testing::Test {
 protected:
  StartupMachine machine;
};

TEST_F(MainWindow, EmptyLocationsShowPlaceholderRowsThatDoNothing) {
  // Every location is empty here, so each list should hold just its placeholder row.
  TfrmMain window;
  struct Expect {
    winui::ListView* list;
    const char* caption;
  } lists[] = {{&window.ListView1, "No startup program found!"},
               {&window.ListView1_2, "No startup program found!"},
               {&window.ListView3, "No Keyboard Filter driver found!"},
               {&window.ListView4, "No additional driver found!"},
               {&window.ListView5, "No additional driver found!"}};
  // A placeholder has an empty second column and image 0, and its list shows no check boxes.
  for (const Expect& e : lists) {
    ASSERT_EQ(e.list->Count(), 1) << e.caption;
    EXPECT_EQ(e.list->ItemText(0), e.caption);
    EXPECT_EQ(e.list->ItemText(0, 1), "");
    EXPECT_FALSE(HasCheckBoxes(*e.list)) << e.caption;
    EXPECT_EQ(e.list->ItemImage(0), 0);
  }
  window.Show();
  ClickAt(window.ListView1, TextOf(window.ListView1, 0));
  ClickAt(window.ListView5, TextOf(window.ListView5, 0));
  // Clicks on placeholders must write nothing: Win.ini still holds exactly what the fixture wrote.
  EXPECT_EQ(StartupMachine::Read(machine.winIni), "[windows]\r\n");

  window.ListView1.SetFocus();
  window.ListView1.Select(0);
  // A selected placeholder is not an entry, so both entry items stay disabled.
  window.PopupMenu1Popup();
  EXPECT_FALSE(window.mnuInf.Enabled());
  EXPECT_FALSE(window.mnuDel.Enabled());
  EXPECT_EQ(window.Label1.Text(), "NOTE: Some changes will not take effect until the Computer is restarted.");
  EXPECT_EQ(window.mnuDel.Caption(), "&Remove from Startup List");
}

TEST_F(MainWindow, CheckBoxClicksMoveTheValueAndShowWhereItIs) {
  // REG_EXPAND_SZ checks that the value's type survives the moves. stored keeps its exact type and
  // bytes for comparison.
  Put(HKEY_CURRENT_USER, kRun, L"Tool", REG_EXPAND_SZ, Bytes(L"%SystemRoot%\\tool.exe /min"));
  const Raw stored = *Get(HKEY_CURRENT_USER, kRun, L"Tool");
  TfrmMain window;
  window.Show();
  winui::ListView& list = window.ListView1;
  // Found by caption because the registry decides the row order.
  const int row = FindRow(list, L"Tool");
  ASSERT_GE(row, 0);
  ASSERT_TRUE(list.Checked(row));
  EXPECT_EQ(RowText(list, row, 1), L"%SystemRoot%\\tool.exe /min");
  EXPECT_EQ(RowText(list, row, 2), L"HKCU");

  ClickAt(list, TextOf(list, row));  // on the text: the check box stays, nothing is written
  EXPECT_TRUE(Get(HKEY_CURRENT_USER, kRun, L"Tool"));
  EXPECT_FALSE(Get(HKEY_CURRENT_USER, kRunBak, L"Tool"));

  // The check-box click unchecks the row and moves the value to Run_Bak with its type and bytes
  // unchanged.
  ClickAt(list, CheckBoxOf(list, row));
  EXPECT_FALSE(list.Checked(row));
  EXPECT_FALSE(Get(HKEY_CURRENT_USER, kRun, L"Tool"));
  EXPECT_EQ(Get(HKEY_CURRENT_USER, kRunBak, L"Tool"), stored);
  EXPECT_EQ(RowText(list, row, 2), L"HKCU");  // the location the row came from stays

  ClickAt(list, CheckBoxOf(list, row));
  EXPECT_TRUE(list.Checked(row));
  EXPECT_EQ(Get(HKEY_CURRENT_USER, kRun, L"Tool"), stored);
  EXPECT_FALSE(Get(HKEY_CURRENT_USER, kRunBak, L"Tool"));

  // The value vanished meanwhile: nothing to move, so the box goes back to where the row last put it.
  DeleteTree(HKEY_CURRENT_USER, kRun);
  // Run was deleted, so there is nothing to move. The box is expected to stay checked, and no
  // backup value appears.
  ClickAt(list, CheckBoxOf(list, row));
  EXPECT_TRUE(list.Checked(row));
  EXPECT_FALSE(Get(HKEY_CURRENT_USER, kRunBak, L"Tool"));
}

TEST_F(MainWindow, AFailedChangeLeavesTheRowShowingWhatIsStored) {
  PutText(HKEY_CURRENT_USER, kRun, L"Tool", L"c:\\tool.exe");
  TfrmMain window;
  window.Show();
  winui::ListView& list = window.ListView1;
  int row = FindRow(list, L"Tool");
  ASSERT_GE(row, 0);
  ASSERT_TRUE(list.Checked(row));
  // Another program moved the value into the backup key, with other data, and that key refuses changes.
  DeleteTree(HKEY_CURRENT_USER, kRun);
  PutText(HKEY_CURRENT_USER, kRunBak, L"Tool", L"c:\\moved.exe /x");
  // From here Run_Bak can be read, but its values cannot be changed.
  RefusingKey refusing(HKEY_CURRENT_USER, kRunBak);
  ASSERT_TRUE(refusing.Set());

  list.SetFocus();
  list.Select(row);
  {
    // mnuDelClick blocks in the confirmation box while the driver's thread answers it. The scope
    // closes so that thread is joined before the checks.
    MessageBoxDriver yes(IDYES);
    window.mnuDelClick();
    ASSERT_TRUE(yes.Answered());
  }
  // Looked up again because the row's index may have changed.
  row = FindRow(list, L"Tool");
  ASSERT_GE(row, 0) << "the value is still stored: its row stays";
  EXPECT_FALSE(list.Checked(row)) << "the row shows the value where it is: in the backup key";
  EXPECT_EQ(RowText(list, row, 1), L"c:\\moved.exe /x");
  EXPECT_TRUE(Get(HKEY_CURRENT_USER, kRunBak, L"Tool"));

  // Enabling it cannot take it out of the refusing key: the move is undone and the box says so.
  ClickAt(list, CheckBoxOf(list, row));
  // The value cannot leave the refusing key, so Run stays empty and the box goes back to
  // unchecked.
  EXPECT_FALSE(list.Checked(row));
  EXPECT_FALSE(Get(HKEY_CURRENT_USER, kRun, L"Tool"));
  EXPECT_TRUE(Get(HKEY_CURRENT_USER, kRunBak, L"Tool"));
}

TEST_F(MainWindow, KeysChangeNeitherSelectionNorCheckBoxes) {
  PutText(HKEY_CURRENT_USER, kRun, L"A", L"a.exe");
  PutText(HKEY_CURRENT_USER, kRun, L"B", L"b.exe");
  TfrmMain window;
  window.Show();
  winui::ListView& list = window.ListView1;
  list.SetFocus();
  list.Select(0);
  // In a plain list view, Down, End, Page Down and Space would move the selection or toggle a box.
  // Here each full key press must leave both unchanged.
  for (WPARAM key : {VK_DOWN, VK_END, VK_NEXT, VK_SPACE}) {
    SendMessageW(list.Handle(), WM_KEYDOWN, key, 0);
    SendMessageW(list.Handle(), WM_KEYUP, key, 0);
    Pump();
    EXPECT_EQ(list.Selected(), 0) << key;
    EXPECT_TRUE(list.Checked(0)) << key;
  }
  EXPECT_TRUE(Get(HKEY_CURRENT_USER, kRun, L"A"));
}

TEST_F(MainWindow, EntryMenuFollowsTabFocusAndSelection) {
  PutText(HKEY_CURRENT_USER, kRun, L"Tool", L"c:\\tool.exe");
  StartupMachine::MakeFile(machine.commonFolder + L"\\Plain.exe");
  // Two names, bwflt then kbdclass: 5+1+8+1 characters plus the closing NUL make 16 bytes. This
  // gives the filter list a selectable row.
  StartupMachine::SetFilters(std::string("bwflt\0kbdclass\0\0", 16));
  TfrmMain window;
  window.Show();
  struct Case {
    int tab;
    winui::ListView* focus;
    winui::ListView* selectIn;  // nullptr: nothing selected anywhere
    bool enabled;
  } cases[] = {
      {0, &window.ListView1, &window.ListView1, true},
      {0, &window.ListView1, nullptr, false},
      {0, &window.ListView1, &window.ListView1_2, false},  // the focused list decides
      {0, &window.ListView1_2, &window.ListView1_2, true},
      {0, &window.ListView4, &window.ListView1_2, true},   // without focus: the folder list
      {0, &window.ListView1_2, nullptr, false},
      {2, &window.ListView3, &window.ListView3, true},
      {2, &window.ListView3, nullptr, false},
  };
  int index = 0;
  for (const Case& c : cases) {
    // Index -1 applies the state to every item, and a zero state under the LVIS_SELECTED mask
    // clears it. So each case starts with no selection in any of the three lists.
    for (winui::ListView* list : {&window.ListView1, &window.ListView1_2, &window.ListView3}) {
      LVITEMW none{};
      none.stateMask = LVIS_SELECTED;
      SendMessageW(list->Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
    }
    // Each case expects the items enabled only when the list that decides holds a selection. That
    // list is the focused one, or the folder list when focus is elsewhere.
    window.PageControl.SetActivePageIndex(c.tab);
    if (c.selectIn) c.selectIn->Select(0);
    c.focus->SetFocus();
    window.PopupMenu1Popup();
    EXPECT_EQ(window.mnuInf.Enabled(), c.enabled) << "case " << index;
    EXPECT_EQ(window.mnuDel.Enabled(), c.enabled) << "case " << index;
    ++index;
  }
  // Another tab keeps the items as they were.
  window.PageControl.SetActivePageIndex(3);
  // The last case left both items disabled, and tab 3 is expected to keep them that way.
  window.PopupMenu1Popup();
  EXPECT_FALSE(window.mnuInf.Enabled());
}

TEST_F(MainWindow, RemoveAsksAndTakesTheEntryOutOnlyOnYes) {
  // Tool is only in the backup key, so its row starts unchecked. The shortcut and the empty Sub
  // folder give the folder list two more rows.
  PutText(HKEY_CURRENT_USER, kRunBak, L"Tool", L"c:\\tool.exe");
  PutText(HKEY_CURRENT_USER, kRun, L"Other", L"c:\\other.exe");
  StartupMachine::MakeFile(machine.tools + L"\\Tool.exe");
  MakeShortcut(machine.userFolder + L"\\Tool.lnk", machine.tools + L"\\Tool.exe");
  CreateDirectoryW((machine.userFolder + L"\\Sub").c_str(), nullptr);
  TfrmMain window;
  window.Show();

  winui::ListView& registry = window.ListView1;
  int row = FindRow(registry, L"Tool");
  ASSERT_GE(row, 0);
  EXPECT_FALSE(registry.Checked(row));
  registry.SetFocus();
  registry.Select(row);
  {
    MessageBoxDriver no(IDNO);
    window.mnuDelClick();
    ASSERT_TRUE(no.Answered());
    EXPECT_EQ(no.text, "Remove [Tool] from this list?");
    EXPECT_EQ(no.caption, "This action can not be undone!");
  }
  EXPECT_TRUE(Get(HKEY_CURRENT_USER, kRunBak, L"Tool"));
  PutText(HKEY_CURRENT_USER, kRun, L"Tool", L"c:\\again.exe");  // reappeared in the active key too
  registry.SetFocus();  // as the right click that opens the menu gives it
  {
    MessageBoxDriver yes(IDYES);
    window.mnuDelClick();
    ASSERT_TRUE(yes.Answered());
  }
  // Yes takes the value out of both Run and Run_Bak, and only Tool's row disappears.
  EXPECT_FALSE(Get(HKEY_CURRENT_USER, kRunBak, L"Tool"));
  EXPECT_FALSE(Get(HKEY_CURRENT_USER, kRun, L"Tool"));
  EXPECT_EQ(FindRow(registry, L"Tool"), -1);
  EXPECT_GE(FindRow(registry, L"Other"), 0);

  winui::ListView& folder = window.ListView1_2;
  folder.SetFocus();
  folder.Select(FindRow(folder, L"Tool.lnk"));
  EXPECT_EQ(RowText(folder, folder.Selected(), 1), machine.tools + L"\\Tool.exe");
  {
    MessageBoxDriver yes(IDYES);
    window.mnuDelClick();
    ASSERT_TRUE(yes.Answered());
    EXPECT_EQ(yes.text, "Remove [Tool.lnk] from this list?");
  }
  // Removing a shortcut deletes the .lnk file but not the program it points to.
  EXPECT_EQ(GetFileAttributesW((machine.userFolder + L"\\Tool.lnk").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW((machine.tools + L"\\Tool.exe").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(FindRow(folder, L"Tool.lnk"), -1);

  folder.SetFocus();
  folder.Select(FindRow(folder, L"Sub"));
  {
    MessageBoxDriver yes(IDYES);
    window.mnuDelClick();
    ASSERT_TRUE(yes.Answered());
  }
  EXPECT_GE(FindRow(folder, L"Sub"), 0) << "a folder cannot be deleted: its row stays";
}

TEST_F(MainWindow, FilterRemovalFromTheMenuRebuildsTheList) {
  // No driver file exists for bwflt, which is why its second column reads File not found.
  StartupMachine::SetFilters(std::string("bwflt\0kbdclass\0\0", 16));
  TfrmMain window;
  window.Show();
  window.PageControl.SetActivePageIndex(2);
  ASSERT_EQ(window.ListView3.ItemText(0), "bwflt");
  EXPECT_EQ(window.ListView3.ItemText(0, 1), "File not found");
  window.ListView3.SetFocus();
  window.ListView3.Select(0);
  {
    MessageBoxDriver yes(IDYES);
    window.mnuDelClick();
    ASSERT_TRUE(yes.Answered());
    EXPECT_EQ(yes.text, "Disable [bwflt] ?");
  }
  // After removal the list is rebuilt. With only kbdclass left it shows the placeholder, and no
  // row is selected.
  ASSERT_EQ(window.ListView3.Count(), 1);
  EXPECT_EQ(window.ListView3.ItemText(0), "No Keyboard Filter driver found!");
  EXPECT_EQ(window.ListView3.Selected(), -1);
}

TEST_F(MainWindow, IniCheckBoxRewritesTheLineAndReloadsTheList) {
  // Three lines sit under [windows]. The list shows them lower-cased. The click must rewrite only
  // the commented Run line: its semicolon goes, while its case, the \r\n endings and the other
  // lines stay.
  StartupMachine::WriteFile(machine.winIni, "[windows]\r\nload=\r\n;Run=C:\\Tools\\Tray.exe\r\n  run=x\r\n");
  TfrmMain window;
  window.Show();
  window.PageControl.SetActivePageIndex(2);
  winui::ListView& list = window.ListView5;
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.ItemText(1), ";run=c:\\tools\\tray.exe");
  EXPECT_FALSE(list.Checked(1));

  ClickAt(list, CheckBoxOf(list, 1));
  EXPECT_EQ(StartupMachine::Read(machine.winIni), "[windows]\r\nload=\r\nRun=C:\\Tools\\Tray.exe\r\n  run=x\r\n");
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.ItemText(1), "run=c:\\tools\\tray.exe");
  EXPECT_TRUE(list.Checked(1));
  // After the reload the clicked row is selected again, and focus is back on the list.
  EXPECT_EQ(list.Selected(), 1);
  EXPECT_EQ(GetFocus(), list.Handle());
}

TEST_F(MainWindow, AValueOfAnotherTypeIsReportedAndTheRestStillLoads) {
  DWORD number = 5;
  // A 4-byte REG_DWORD, taken from number's address up to one past it.
  Put(HKEY_CURRENT_USER, kRun, L"Number", REG_DWORD, {reinterpret_cast<BYTE*>(&number), reinterpret_cast<BYTE*>(&number + 1)});
  PutText(HKEY_LOCAL_MACHINE, kRun, L"Machine", L"c:\\m.exe");
  // The driver starts before the window because the error box appears while the constructor loads
  // the lists.
  MessageBoxDriver ok(IDOK);
  TfrmMain window;
  ASSERT_TRUE(ok.Answered());
  EXPECT_EQ(ok.text, "Invalid data type for 'Number'");
  EXPECT_EQ(ok.caption, "Bootwise");
  EXPECT_GE(FindRow(window.ListView1, L"Machine"), 0);
  EXPECT_EQ(window.ListView5.ItemText(0), "No additional driver found!");
  EXPECT_EQ(window.GroupBox2.Text(), " Some other MS Tools ");
}

TEST_F(MainWindow, AltWithTheLetterATabCaptionMarksSelectsThatTab) {
  TfrmMain window;
  window.Show();
  auto press = [&](char letter) {
    // Bit 29 of lParam is the context code, set when Alt is held down, so this arrives as an
    // Alt+letter. PostMessage queues it, and Pump dispatches it.
    PostMessageA(window.PageControl.Handle(), WM_SYSCHAR, static_cast<WPARAM>(letter), 1 << 29);
    Pump();
  };
  press('k');
  EXPECT_EQ(window.PageControl.ActivePageIndex(), 2);
  EXPECT_TRUE(IsWindowVisible(window.TabSheet3.Handle()));
  EXPECT_FALSE(IsWindowVisible(window.TabSheet1.Handle()));
  press('M');
  EXPECT_EQ(window.PageControl.ActivePageIndex(), 1);
  press('o');
  EXPECT_EQ(window.PageControl.ActivePageIndex(), 3);
  press('x');  // no caption marks it
  EXPECT_EQ(window.PageControl.ActivePageIndex(), 3);
  {
    // On the Other Tools tab the button "&MSConfig" holds the letter: the controls at hand come first.
    MessageBoxDriver ok(IDOK);
    press('m');
    EXPECT_TRUE(ok.Answered()) << "the button was clicked";
  }
  EXPECT_EQ(window.PageControl.ActivePageIndex(), 3);
  press('k');
  press('s');  // no control on the filter tab marks "s": the first tab
  EXPECT_EQ(window.PageControl.ActivePageIndex(), 0);
}

TEST_F(MainWindow, ToolThatCannotStartShowsItsWarning) {
  TfrmMain window;
  window.Show();
  MessageBoxDriver ok(IDOK);
  window.cmdMSConfig.Click();  // no msconfig.exe on this system
  ASSERT_TRUE(ok.Answered());
  EXPECT_EQ(ok.text, "Error run msconfig.exe!\rYour OS must be Windows 9x or XP!");
  EXPECT_EQ(ok.caption, "Run MS Config");
}

TEST_F(MainWindow, EscapeClicksTheStopButtonOnlyWhileItIsEnabledAndShown) {
  TfrmMain window;
  window.Show();
  int clicks = 0;
  window.cmdServiceStop.OnClick = [&] { ++clicks; };
  // Escape comes through as WM_COMMAND with IDCANCEL, so the test sends exactly that.
  auto escape = [&] { SendMessageW(window.Handle(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); };
  window.PageControl.SetActivePageIndex(1);
  escape();  // disabled when the window opens
  window.cmdServiceStop.SetEnabled(true);
  escape();
  window.PageControl.SetActivePageIndex(0);
  escape();  // not on the visible tab
  // Only the second escape counts. The first came while the button was disabled, the third while
  // its tab was hidden.
  EXPECT_EQ(clicks, 1);
}

TEST(PumpDelay, WaitsWhileHandlingMessagesAndZeroReturnsAtOnce) {
  TfrmMain window;
  int handled = 0;
  // Counts the private message and passes every message, that one included, to the default
  // procedure.
  window.SetWindowProc([&](UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_APP + 50) ++handled;
    return window.DefaultWindowProc(msg, wParam, lParam);
  });
  PostMessageW(window.Handle(), WM_APP + 50, 0, 0);
  // With zero, PumpDelay must return before the posted message is handled.
  PumpDelay(0);
  EXPECT_EQ(handled, 0);
  const DWORD start = GetTickCount();
  PumpDelay(200);
  // Allowing 190 instead of 200 leaves room for GetTickCount's coarse resolution.
  EXPECT_GE(GetTickCount() - start, 190u);
  EXPECT_EQ(handled, 1);
}

}  // namespace
