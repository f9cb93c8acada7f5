/*
 * Checks the window layer on the main thread: Synchronize called from worker threads, nested modal
 * loops, replaced window procedures and the boxes that show their exceptions, and the form, menu,
 * list view, registry, rich edit and image list wrappers, including delayed release of forms. When
 * the main thread must keep working while it waits, the tests use timers that fire inside a modal
 * loop, or PumpUntil. Worker threads wait with WaitUntil, which never pumps. Message boxes are
 * answered by posting IDOK to them, either from a worker or through MessageBoxCloser.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "message_box.h"
#include "winui.h"

using namespace winui;

namespace {

// The suite's setup initialises the application once; the title set here is the caption expected
// on the error box.
class WinuiTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    App().Initialize();
    App().SetTitle("Winui Test");
  }
};

// Pumps the main thread's messages until done or the time-out.
template <typename Pred>
bool PumpUntil(Pred done, DWORD timeoutMs = 5000) {
  // GetTickCount differences are unsigned, so the time-out still works when the counter wraps.
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > timeoutMs) return false;
    // Pumping lets timers and posted messages run on this thread while the test waits.
    App().ProcessMessages();
    Sleep(5);
  }
  return true;
}

// Waits on a worker thread, without pumping.
template <typename Pred>
void WaitUntil(Pred done) {
  // Gives up after ten seconds without a word; callers then see the condition still false in their
  // own checks.
  for (DWORD start = GetTickCount(); !done() && GetTickCount() - start < 10000;) Sleep(10);
}

}  // namespace

TEST_F(WinuiTest, HandOverRunsOnMainThreadAlsoInsideModalLoopsAndCarriesExceptionsBack) {
  Form dialog("TWinuiTestDialog", "Dialog", 200, 120);
  DWORD ranOn = 0;
  bool threw = false;
  std::atomic<bool> workerDone{false};
  // The timer fires inside dialog's modal loop and starts the worker, so every Synchronize call
  // arrives while ShowModal is running; the last one closes the dialog with IDOK.
  Timer starter(10, [&] {
    starter.SetEnabled(false);
    std::thread([&] {
      App().Synchronize([&] { ranOn = GetCurrentThreadId(); });
      try {
        // An exception thrown by the handed-over function arrives back in the worker with its
        // message.
        App().Synchronize([] { throw Error("from the main thread"); });
      } catch (const Error& e) {
        threw = std::string(e.what()) == "from the main thread";
      }
      App().Synchronize([&] { dialog.SetModalResult(IDOK); });
      workerDone = true;
    }).detach();
  });
  starter.SetEnabled(true);
  EXPECT_EQ(dialog.ShowModal(), IDOK);
  // The worker sets workerDone only after the dialog has closed, so the main thread pumps until it
  // has finished.
  ASSERT_TRUE(PumpUntil([&] { return workerDone.load(); }));
  EXPECT_EQ(ranOn, GetCurrentThreadId());
  EXPECT_TRUE(threw);
}

namespace {

// The message box of one thread (other test programs show theirs in the same prefix).
BOOL CALLBACK FindMessageBox(HWND hwnd, LPARAM found) {
  char name[16] = {};
  GetClassNameA(hwnd, name, sizeof name);
  // #32770 is the dialog class that message boxes use; the first such window of the thread is
  // returned and the enumeration stops.
  if (std::string(name) != "#32770") return TRUE;
  *reinterpret_cast<HWND*>(found) = hwnd;
  return FALSE;
}

HWND MessageBoxOf(DWORD threadId) {
  HWND found = nullptr;
  EnumThreadWindows(threadId, FindMessageBox, reinterpret_cast<LPARAM>(&found));
  return found;
}

}  // namespace

TEST_F(WinuiTest, HandOverRunsWhileAMessageBoxIsOpen) {
  const DWORD mainThread = GetCurrentThreadId();
  bool boxWasOpen = false;
  std::atomic<bool> workerDone{false};
  // The worker waits without pumping until the box exists, then hands over work that can only run
  // inside the box's own loop, checks that the box is still open there, and posts IDOK so that
  // ShowMessage returns.
  std::thread worker([&] {
    WaitUntil([&] { return MessageBoxOf(mainThread) != nullptr; });
    App().Synchronize([&] { boxWasOpen = MessageBoxOf(mainThread) != nullptr; });
    workerDone = true;
    PostMessageA(MessageBoxOf(mainThread), WM_COMMAND, IDOK, 0);
  });
  App().ShowMessage("waiting for a hand-over");
  worker.join();
  EXPECT_TRUE(workerDone);
  EXPECT_TRUE(boxWasOpen);
}

TEST_F(WinuiTest, ModalLoopsNestAndCloseGivesCancel) {
  Form outer("TWinuiTestOuter", "Outer", 200, 120), inner("TWinuiTestInner", "Inner", 200, 120);
  int innerResult = -1;
  // step runs inside outer's modal loop and opens inner, nesting a second loop; outer gets IDYES
  // only after inner has returned.
  Timer step(10, [&] {
    step.SetEnabled(false);
    innerResult = inner.ShowModal();
    outer.SetModalResult(IDYES);
  });
  Timer closeInner(50, [&] {
    closeInner.SetEnabled(false);
    EXPECT_FALSE(outer.Enabled()) << "the outer form is disabled while the inner one is modal";
    // Closing a modal form through Close makes its ShowModal return IDCANCEL.
    inner.Close();
  });
  step.SetEnabled(true);
  closeInner.SetEnabled(true);
  EXPECT_EQ(outer.ShowModal(), IDYES);
  EXPECT_EQ(innerResult, IDCANCEL);
}

TEST_F(WinuiTest, ReplacedWindowProcedureSeesMessagesAndItsExceptionsStopAtTheBoundary) {
  Form form("TWinuiTestProc", "Proc", 200, 120);
  std::vector<UINT> seen;
  form.SetWindowProc([&](UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == WM_USER + 1) {
      seen.push_back(msg);
      return 7;
    }
    // The exception must not pass into the system's dispatch: the send returns 0 and the message
    // is shown in a box captioned with the application title.
    if (msg == WM_USER + 2) throw Error("broken handler");
    return form.DefaultWindowProc(msg, wParam, lParam);
  });
  EXPECT_EQ(SendMessageA(form.Handle(), WM_USER + 1, 0, 0), 7);
  EXPECT_EQ(seen.size(), 1u);

  // Started before the send, because the error box is shown while the handler is still running.
  MessageBoxCloser closer;
  EXPECT_EQ(SendMessageA(form.Handle(), WM_USER + 2, 0, 0), 0);
  ASSERT_TRUE(closer.Wait(5000));
  EXPECT_EQ(closer.text, "broken handler");
  EXPECT_EQ(closer.caption, "Winui Test");

  // A null procedure puts the form's own procedure back, and it returns 0 for WM_USER + 1.
  form.SetWindowProc(nullptr);
  EXPECT_EQ(SendMessageA(form.Handle(), WM_USER + 1, 0, 0), 0) << "the form's own procedure is back";
}

TEST_F(WinuiTest, FormClassIsFoundByNameWithoutRegardToCase) {
  Form form("TWinuiTestFind", "Findme", 200, 120);
  // Class names are matched without regard to case, so the upper-case name finds the form;
  // FromHandle maps the handle back to the object.
  EXPECT_EQ(FindWindowA("TWINUITESTFIND", "Findme"), form.Handle());
  EXPECT_EQ(Form::FromHandle(form.Handle()), &form);
}

TEST_F(WinuiTest, MenuItemClickDoesNothingWhileDisabledAndKeepsOneDefault) {
  PopupMenu menu;
  int clicks = 0;
  MenuItem& first = menu.Add("mnuFirst", "&First", -1, [&] { ++clicks; });
  MenuItem& second = menu.Add("mnuSecond", "&Second");
  first.Click();
  // Clicks count only while the item is enabled, so the count stays 1.
  first.SetEnabled(false);
  first.Click();
  EXPECT_EQ(clicks, 1);
  first.SetDefault(true);
  // Only one item can be the default: setting second clears first, and the menu reports position
  // 1.
  second.SetDefault(true);
  EXPECT_FALSE(first.Default());
  EXPECT_EQ(GetMenuDefaultItem(menu.Handle(), TRUE, 0), 1u);
  // A hidden item leaves the menu's handle, yet Find still returns it by name.
  second.SetVisible(false);
  EXPECT_EQ(GetMenuItemCount(menu.Handle()), 1);
  EXPECT_EQ(menu.Find("mnuSecond"), &second);
}

TEST_F(WinuiTest, ListViewChecksSortsAndReportsUserChanges) {
  Form form("TWinuiTestList", "List", 300, 200);
  ListView list(form, 0, 0, 280, 180, true);
  list.AddColumn("Name", 100);
  list.AddColumn("Kind", 100);
  // Rows are added with keys 3, 1, 2 as their item data, so row 1 holds key 1.
  for (int key : {3, 1, 2}) {
    int row = list.AddItem("row" + std::to_string(key), -1, key);
    list.SetSubItem(row, 1, "kind" + std::to_string(key));
  }
  std::vector<std::pair<int, bool>> checks;
  list.OnItemChecked = [&](int item, bool checked) { checks.emplace_back(static_cast<int>(list.ItemData(item)), checked); };
  list.SetChecked(1, true);
  EXPECT_TRUE(list.Checked(1));
  EXPECT_FALSE(list.Checked(0));
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0], std::make_pair(1, true));

  // Sorting by item data puts keys 1, 2, 3 at rows 0 to 2, and sub-items and check marks move with
  // their rows.
  list.Sort([](LPARAM a, LPARAM b) { return static_cast<int>(a - b); });
  EXPECT_EQ(list.ItemText(0), "row1");
  EXPECT_EQ(list.ItemText(2, 1), "kind3");
  EXPECT_TRUE(list.Checked(0)) << "the check mark travels with its row";
}

TEST_F(WinuiTest, RegistryReadsWritesAndRaisesOnWrongType) {
  // A leading backslash makes the path start at the root key; CurrentPath shows it without that
  // backslash.
  const std::string path = "\\Software\\SentrelWinuiTest";
  {
    Registry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(path, true));
    reg.WriteString("Text", "value");
    reg.WriteInteger("Number", 42);
    ASSERT_TRUE(reg.OpenKey("Child", true)) << "a relative path opens below the open key";
    EXPECT_EQ(reg.CurrentPath(), "Software\\SentrelWinuiTest\\Child");
  }
  Registry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey(path, false));
  EXPECT_EQ(reg.ReadString("Text"), "value");
  // A missing value reads as empty, but reading a number as a string throws.
  EXPECT_EQ(reg.ReadString("Missing"), "");
  EXPECT_EQ(reg.ReadInteger("Number"), 42u);
  EXPECT_THROW(reg.ReadString("Number"), RegistryError);
  EXPECT_EQ(reg.KeyNames(), std::vector<std::string>{"Child"});
  reg.CloseKey();
  EXPECT_FALSE(reg.OpenKey("\\Software\\SentrelWinuiTest\\Nothing", false));
  // The key is deleted together with its Child subkey.
  EXPECT_TRUE(reg.DeleteKey(path));
  EXPECT_FALSE(reg.KeyExists(path));
}

TEST_F(WinuiTest, RichEditSelectionAttributesApplyToInsertedText) {
  Form form("TWinuiTestRich", "Rich", 300, 200);
  RichEdit rich(form, 0, 0, 280, 180);
  rich.SetSelFontName("Arial");
  rich.SetSelSize(12);
  rich.SetSelColor(RGB(0, 0, 255));
  rich.SetSelStyles(StyleBold);
  rich.SetSelText("Bold ");
  // Attributes set on an empty selection apply to the text inserted next, so clearing the styles
  // leaves plain unbolded.
  rich.SetSelStyles(0);
  rich.SetSelText("plain");
  rich.Select(0, 4);
  TextAttributes bold = rich.SelAttributes();
  EXPECT_EQ(bold.name, "Arial");
  EXPECT_EQ(bold.size, 12);
  EXPECT_EQ(bold.color, RGB(0, 0, 255));
  EXPECT_EQ(bold.styles, StyleBold);
  rich.Select(6, 4);
  EXPECT_EQ(rich.SelAttributes().styles, 0u);
  EXPECT_EQ(rich.PlainText(), "Bold plain");
}

TEST_F(WinuiTest, ListViewBorrowsTheImageListsItIsGiven) {
  Form form("TWinuiTestImages", "Images", 300, 200);
  ImageList images(16, 16);
  HICON icon = LoadIconA(nullptr, IDI_APPLICATION);
  images.AddIcon(icon);
  images.AddIcon(icon);
  for (bool checkBoxes : {false, true}) {
    {
      ListView list(form, 0, 0, 280, 180, checkBoxes);
      // The list view is given the image list by pointer and must leave it alive when it is
      // destroyed, with check boxes or without.
      list.SetSmallImages(&images);
      list.AddItem("row", 1);
    }
    EXPECT_EQ(ImageList_GetImageCount(images.Handle()), 2)
        << "the image list outlives a list view with check boxes " << checkBoxes;
  }
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Drawing image 1 works only if the image list's handle is still valid.
  EXPECT_TRUE(ImageList_Draw(images.Handle(), 1, dc, 0, 0, ILD_NORMAL)) << "and its owner can still draw from it";
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

namespace {

// A form made with new that reports its destruction.
class ReleasedForm : public Form {
 public:
  explicit ReleasedForm(bool& gone) : Form("TWinuiTestRelease", "Release", 200, 120), gone_(gone) {}
  ~ReleasedForm() override { gone_ = true; }

 private:
  // Refers to a flag owned by the test, which must outlive the form.
  bool& gone_;
};

}  // namespace

TEST_F(WinuiTest, ReleaseWaitsUntilTheFormsOutermostHandlerHasReturned) {
  bool gone = false;
  auto* form = new ReleasedForm(gone);
  HWND handle = form->Handle();
  form->Show();
  bool checkedInside = false;
  form->SetWindowProc([&, form](UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == WM_USER + 1) {
      // Release inside a handler hides the form at once but waits to delete it until the outermost
      // handler returns, even across a nested send and pumping.
      Form::Release(form);
      EXPECT_FALSE(IsWindowVisible(handle)) << "released: hidden at once";
      SendMessageA(handle, WM_USER + 2, 0, 0);  // a nested handler of the same form comes and goes
      PumpUntil([] { return false; }, 100);     // as inside a menu or a message box
      EXPECT_FALSE(gone);
      EXPECT_TRUE(IsWindow(handle));
      checkedInside = true;
      return 0;
    }
    return form->DefaultWindowProc(msg, wParam, lParam);
  });
  SendMessageA(handle, WM_USER + 1, 0, 0);
  EXPECT_TRUE(checkedInside);
  EXPECT_TRUE(PumpUntil([&] { return gone; })) << "freed from the loop once the handler has returned";
  EXPECT_FALSE(IsWindow(handle));

  bool idleGone = false;
  // With no handler running, Release deletes the form immediately.
  Form::Release(new ReleasedForm(idleGone));
  EXPECT_TRUE(idleGone) << "a form whose handlers are not running goes at once";
}
