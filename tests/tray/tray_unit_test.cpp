// The tray application's helpers, the rollover image and the tray window's blinking, in this process.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "about_box.h"
#include "common.h"
#include "forms.h"
#include "list_window.h"
#include "popup_window.h"
#include "question_dialog.h"
#include "registry.h"
#include "rollover_image.h"
#include "tray_messages.h"
#include "tray_window.h"
#include "winui.h"

namespace {

// One fixture serves every tray test; the application is initialised once per suite, and the title
// set here is the one the blink test expects as balloon title.
class TrayUnitTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    winui::App().Initialize();
    winui::App().SetTitle("Sentrel");
  }
};

// Deletes the settings key with all its values, so the settings test starts without the key and
// leaves none behind; the result is ignored, so a key that is already missing is no error.
void DeleteSettingsKey() { RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanne\\Settings"); }

// GetModuleFileNameA returns the number of characters it copied, so the string takes exactly that
// many from the buffer, and a failed call (0) gives an empty path.
std::string OwnPath() {
  char path[MAX_PATH];
  return std::string(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
}

// The colour pixels of an icon, to tell pictures apart whatever handle holds them.
std::string Fingerprint(HICON icon) {
  ICONINFO info{};
  // An icon that is not usable, or whose bitmaps cannot be fetched, gives the text none, so two
  // missing icons compare equal.
  if (!winui::Icon::Usable(icon) || !GetIconInfo(icon, &info)) return "none";
  BITMAP bm{};
  GetObjectA(info.hbmColor, sizeof bm, &bm);
  BITMAPINFO bi{};
  // Asks for 32 bits per pixel, so the buffer below holds width times height times four bytes; for
  // a 16 by 16 icon that is 1024 bytes.
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), bm.bmWidth, bm.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::string bits(static_cast<size_t>(bm.bmWidth * bm.bmHeight * 4), '\0');
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, info.hbmColor, 0, bm.bmHeight, bits.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  // GetIconInfo hands out bitmaps that the caller must delete; without these two calls each
  // fingerprint would leak two GDI objects.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return bits;
}

}  // namespace

// The second call passes an empty font name, size 0 and colour -1, which keep the attributes of
// the text before it, while style 0 still clears bold. Select(0, 5) covers the word Title and
// Select(6, 4) covers body.
TEST_F(TrayUnitTest, AddRichTextAppliesGivenAttributesAndKeepsTheOthers) {
  winui::Form form("TTrayTestRich", "Rich", 400, 300);
  winui::RichEdit rich(form, 0, 0, 380, 260);
  AddRichText(rich, "Title ", "Arial", 12, RGB(0, 0, 128), winui::StyleBold);
  AddRichText(rich, "body", "", 0, -1, 0);
  rich.Select(0, 5);
  winui::TextAttributes title = rich.SelAttributes();
  EXPECT_EQ(title.name, "Arial");
  EXPECT_EQ(title.size, 12);
  EXPECT_EQ(title.color, RGB(0, 0, 128));
  EXPECT_EQ(title.styles, winui::StyleBold);
  rich.Select(6, 4);
  winui::TextAttributes body = rich.SelAttributes();
  EXPECT_EQ(body.name, "Arial") << "an empty font name keeps the current one";
  EXPECT_EQ(body.size, 12) << "size 0 keeps the current one";
  EXPECT_EQ(body.color, RGB(0, 0, 128)) << "a negative colour keeps the current one";
  EXPECT_EQ(body.styles, 0u) << "the style set always applies";
  EXPECT_EQ(rich.PlainText(), "Title body");
}

TEST_F(TrayUnitTest, SettingsRoundTripCreateTheKeyAndRefuseAWrongType) {
  DeleteSettingsKey();
  // Reading from a missing key gives an empty string and, as the assertion below shows, creates
  // the key.
  EXPECT_EQ(ReadSetting(ShowPopup), "");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanne\\Settings", 0, KEY_READ, &key), ERROR_SUCCESS)
      << "a read leaves the key behind";
  RegCloseKey(key);

  // A trailing space and an empty string are among the values, to show that text comes back
  // exactly as written, neither trimmed nor dropped.
  for (const char* value : {"1", "0", "1 ", ""}) {
    WriteSetting(ShowPopup, value);
    EXPECT_EQ(ReadSetting(ShowPopup), value);
  }
  DWORD type = 0, size = 0;
  // A null data buffer only asks for the type and size; the value must be stored as a plain
  // string.
  RegGetValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanne\\Settings", ShowPopup, RRF_RT_ANY, &type, nullptr, &size);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));

  DWORD number = 1;
  // Storing a DWORD under the same name makes ReadSetting throw instead of returning some
  // converted text.
  RegSetKeyValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanne\\Settings", ShowPopup, REG_DWORD, &number, sizeof number);
  EXPECT_THROW(ReadSetting(ShowPopup), winui::RegistryError);
  DeleteSettingsKey();
}

TEST_F(TrayUnitTest, InvertWindowFrameInvertsTheThreePixelFrameOnceAndTwiceRestores) {
  // A popup without a border, so the window DC's 60 by 50 pixels are all drawn by this test and
  // nothing else.
  winui::Form form("TTrayTestFrame", "Frame", 60, 50, WS_POPUP);
  form.SetBounds(100, 100, 60, 50);
  form.Show();
  HDC dc = GetWindowDC(form.Handle());
  // Reads the pixels row by row, so pixel x,y lies at index y*60+x.
  auto pixels = [&] {
    std::vector<COLORREF> all;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 60; ++x) all.push_back(GetPixel(dc, x, y));
    return all;
  };
  RECT whole{0, 0, 60, 50};
  HBRUSH brush = CreateSolidBrush(RGB(10, 120, 200));
  FillRect(dc, &whole, brush);
  DeleteObject(brush);
  std::vector<COLORREF> before = pixels();
  // GetPixel returns CLR_INVALID where the display cannot read back; the test then stops instead
  // of comparing meaningless values.
  ASSERT_NE(before[0], CLR_INVALID) << "this display cannot read pixels back";

  InvertWindowFrame(form.Handle());
  std::vector<COLORREF> once = pixels();
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 60; ++x) {
      // The frame is three pixels wide: columns 0-2 and 57-59, rows 0-2 and 47-49. Inverting flips
      // the low 24 bits, so RGB(10,120,200) becomes RGB(245,135,55).
      bool frame = x < 3 || y < 3 || x >= 57 || y >= 47;
      COLORREF expected = frame ? (~before[y * 60 + x] & 0xFFFFFF) : before[y * 60 + x];
      ASSERT_EQ(once[y * 60 + x], expected) << "pixel " << x << "," << y;
    }
  // Inversion undoes itself, so a second call must restore every pixel.
  InvertWindowFrame(form.Handle());
  EXPECT_EQ(pixels(), before);
  ReleaseDC(form.Handle(), dc);

  // Null and destroyed handles only have to be taken without a crash; nothing else is checked.
  InvertWindowFrame(nullptr);
  HWND gone = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  InvertWindowFrame(gone);
}

TEST_F(TrayUnitTest, GetFileIconTellsFilesWithIconsAndKeepsOneSharedObject) {
  std::ofstream("tray_unit_test.txt") << "no icon here";
  winui::Icon& first = GetFileIcon("tray_unit_test.txt");
  // A text file holds no icons; handle values 0 and 1 both count as no icon, and FileIconFound is
  // cleared.
  EXPECT_LT(reinterpret_cast<ULONG_PTR>(first.Handle()), 2u) << "0 or 1: not a file that holds icons";
  EXPECT_FALSE(FileIconFound);

  winui::Icon& second = GetFileIcon(OwnPath());
  EXPECT_TRUE(FileIconFound);
  // GetFileIcon returns the one shared FileIcon object each time, so the earlier reference now
  // shows the executable's icon.
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(&second, &FileIcon);
  // A copy takes a handle of its own, so kept still shows this picture after the shared object is
  // looked up again.
  winui::Icon kept = second;
  EXPECT_NE(kept.Handle(), FileIcon.Handle()) << "a copy holds a handle of its own";

  // An empty path and a missing file both clear FileIconFound.
  for (const char* nothing : {"", "C:\\no\\such\\file.exe"}) {
    GetFileIcon(nothing);
    EXPECT_FALSE(FileIconFound) << nothing;
  }
  // The copy's pixels still match the test program's resource icon 1 at 32 pixels, although
  // FileIcon was looked up twice since.
  EXPECT_EQ(Fingerprint(kept.Handle()), Fingerprint(winui::Icon::FromResource(1, 32).Handle()))
      << "the copy outlives the shared icon's later look-ups";
  DeleteFileA("tray_unit_test.txt");
}

TEST_F(TrayUnitTest, RolloverImageSwapsPicturesAndIgnoresRepeatedEnterOrLeave) {
  winui::Form form("TTrayTestRollover", "Rollover", 200, 100);
  // Made 10 by 10, but the first picture resizes the control to 32 by 27.
  TRolloverImage image(form, 0, 0, 10, 10);
  winui::Bitmap normal = winui::Bitmap::Create(32, 27, RGB(255, 0, 0));
  winui::Bitmap over = winui::Bitmap::Create(32, 27, RGB(0, 255, 0));
  image.SetBitmap(normal);
  EXPECT_EQ(image.Width(), 32) << "AutoSize takes the picture's size";

  // Reads one pixel of the picture on show, or CLR_INVALID for an empty picture. Red is the normal
  // picture, green the over picture, blue one set directly.
  auto shown = [&] { return image.PictureBitmap().Empty() ? CLR_INVALID : image.PictureBitmap().Pixel(1, 1); };
  struct Step {
    const char* event;
    COLORREF expected;
  };
  const Step steps[] = {
      {"leave", RGB(255, 0, 0)},  // a leave while normal changes nothing
      {"enter", CLR_INVALID},     // no over-picture given: an empty picture
      {"leave", RGB(255, 0, 0)},
      {"setover", RGB(255, 0, 0)},
      {"enter", RGB(0, 255, 0)},
      {"enter", RGB(0, 255, 0)},  // a second enter must not save the over-picture as the normal one
      {"leave", RGB(255, 0, 0)},
      {"leave", RGB(255, 0, 0)},
      {"enter", RGB(0, 255, 0)},
      {"picture", RGB(0, 0, 255)},  // a picture set while over ...
      {"leave", RGB(255, 0, 0)},    // ... is undone by the leave
  };
  // Each step feeds one event and checks the colour on show afterwards; the table comments mark
  // the cases where the saved normal picture could be lost.
  for (const Step& step : steps) {
    std::string event = step.event;
    if (event == "enter") image.MouseEntered();
    if (event == "leave") image.MouseLeft();
    if (event == "setover") image.SetOverBitmap(over);
    if (event == "picture") image.SetBitmap(winui::Bitmap::Create(32, 27, RGB(0, 0, 255)));
    EXPECT_EQ(shown(), step.expected) << "after " << event;
  }

  // The real mouse path: a move into the control enters, the system's leave notice leaves.
  SendMessageA(image.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  // A WM_MOUSEMOVE sent to the control's window is enough to switch it to the over state.
  EXPECT_TRUE(image.ShowingOver());
  SendMessageA(image.Handle(), WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(image.ShowingOver());
  EXPECT_EQ(shown(), RGB(255, 0, 0));
}

namespace {

// One recorded call to the notify-icon function: the message, the flags of the fields set, the
// icon's fingerprint, and the balloon texts, flags and time-out, stored as values.
struct ShellCall {
  DWORD message;
  UINT flags;
  std::string icon, title, text;
  DWORD infoFlags;
  UINT timeout;
};
// Shared by every test that installs RecordShellCall; each test clears it before the calls it
// counts.
std::vector<ShellCall> shellCalls;

// Installed through SetShellCall in place of the notify-icon call; it records each call and always
// reports success.
BOOL RecordShellCall(DWORD message, NOTIFYICONDATAA* data) {
  shellCalls.push_back({message, data->uFlags, Fingerprint(data->hIcon), data->szInfoTitle, data->szInfo,
                        data->dwInfoFlags, data->uTimeout});
  return TRUE;
}

}  // namespace

TEST_F(TrayUnitTest, BlinkMessagesAlternateFileAndStatusPicturesWithBalloonsThenRestoreTheIcon) {
  winui::TrayIcon::SetShellCall(RecordShellCall);
  TfrmTray tray;
  TfrmPopup popup;
  // The tray takes the path to show from the global popup's MessageText, so the global must point
  // at this popup while the messages are sent.
  frmPopup = &popup;
  tray.CoolTrayIcon1.SetIcon(winui::Icon::FromResource(1, GetSystemMetrics(SM_CXSMICON)));
  tray.CoolTrayIcon1.SetVisible(true);
  // Routes the tray window's messages through TrapMSG, which handles the notify messages sent
  // below.
  tray.SetWindowProc([&](UINT msg, WPARAM w, LPARAM l) { return tray.TrapMSG(msg, w, l); });
  // The fingerprint of the icon made visible above; each blink run must end by setting it back.
  const std::string application = shellCalls.back().icon;

  char notepad[MAX_PATH];
  GetSystemDirectoryA(notepad, MAX_PATH);
  const std::string withIcon = std::string(notepad) + "\\notepad.exe";
  // Notepad in the system folder has an icon; the missing path has none, so its blink has to use
  // the ImageDLL picture instead.
  const std::string fileIcon = Fingerprint(GetFileIcon(withIcon).Handle());
  ASSERT_TRUE(FileIconFound);
  const std::string missing = "C:\\gone\\tool.exe";

  struct Case {
    UINT message;
    std::string path, status, statusIcon, programIcon;
  };
  const Case cases[] = {
      {WM_NOTIFY_ENABLED, withIcon, ": ENABLED", Fingerprint(tray.ImageEN.Handle()), fileIcon},
      {WM_NOTIFY_DISABLED, missing, ": DISABLED", Fingerprint(tray.ImageDIS.Handle()),
       Fingerprint(tray.ImageDLL.Handle())},
  };
  for (const Case& c : cases) {
    lstrcpynA(popup.MessageText, c.path.c_str(), sizeof popup.MessageText);
    shellCalls.clear();
    // Six blink messages and then the done message. A balloon comes with each even step (0, 2, 4),
    // so 3 balloons + 6 pictures + 1 restore = 10 calls.
    for (int i = 0; i < 6; ++i) SendMessageA(tray.Handle(), c.message, 0, 0);
    SendMessageA(tray.Handle(), WM_NOTIFY_DONE, 0, 0);

    ASSERT_EQ(shellCalls.size(), 10u) << c.path;  // three balloons, six pictures, the application icon
    size_t call = 0;
    // Walks the calls in order: on even steps a balloon comes before the picture, and the picture
    // is the program icon; on odd steps it is the status icon.
    for (int step = 0; step < 6; ++step) {
      if (step % 2 == 0) {
        const ShellCall& balloon = shellCalls[call++];
        EXPECT_EQ(balloon.flags & NIF_INFO, static_cast<UINT>(NIF_INFO));
        EXPECT_EQ(balloon.title, "Sentrel");
        EXPECT_EQ(balloon.text, c.path + c.status);
        EXPECT_EQ(balloon.infoFlags, static_cast<DWORD>(NIIF_WARNING));
        // The balloon stays up for 10000 ms.
        EXPECT_EQ(balloon.timeout, 10000u);
      }
      const ShellCall& picture = shellCalls[call++];
      EXPECT_EQ(picture.message, static_cast<DWORD>(NIM_MODIFY));
      EXPECT_EQ(picture.icon, step % 2 == 0 ? c.programIcon : c.statusIcon) << c.path << " step " << step;
    }
    EXPECT_EQ(shellCalls[call].icon, application);
    // Tag holds the blink phase; six is an even number of steps, so it is back at 0.
    EXPECT_EQ(tray.CoolTrayIcon1.Tag, 0) << "six steps leave the phase where it began";
  }

  shellCalls.clear();
  // WM_USER + 6 (1024 + 6 = 1030) goes to the normal handling, which returns 0 and makes no shell
  // call.
  EXPECT_EQ(SendMessageA(tray.Handle(), WM_USER + 6, 0, 0), 0);
  EXPECT_TRUE(shellCalls.empty()) << "1030 goes to the normal handling";
  // Cleared before the local popup is destroyed at the end of the test.
  frmPopup = nullptr;
}

TEST_F(TrayUnitTest, TrayIconCutsBalloonTextsAndComesBackAfterAShellRestart) {
  winui::TrayIcon::SetShellCall(RecordShellCall);
  {
    winui::TrayIcon icon;
    icon.SetVisible(true);
    shellCalls.clear();
    // A 100-character title and a 400-character text exceed the NOTIFYICONDATAA fields of 64 and
    // 256 bytes (terminator included), so they are cut to 63 and 255 characters.
    icon.ShowBalloon(std::string(100, 't'), std::string(400, 'x'), winui::TrayIcon::BalloonIcon::Warning, 10);
    ASSERT_EQ(shellCalls.size(), 1u);
    EXPECT_EQ(shellCalls[0].title, std::string(63, 't'));
    EXPECT_EQ(shellCalls[0].text, std::string(255, 'x'));

    shellCalls.clear();
    // The shell broadcasts the registered TaskbarCreated message when it restarts; a visible icon
    // answers with exactly one NIM_ADD to appear again.
    SendMessageA(icon.Handle(), RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    ASSERT_EQ(shellCalls.size(), 1u);
    EXPECT_EQ(shellCalls[0].message, static_cast<DWORD>(NIM_ADD));
    // Cleared, so that only the call made by the destructor is left to count.
    shellCalls.clear();
  }
  ASSERT_EQ(shellCalls.size(), 1u);
  EXPECT_EQ(shellCalls[0].message, static_cast<DWORD>(NIM_DELETE)) << "the icon goes away with its object";
}

namespace {

// The class name sought and the running count, passed to the callback through the LPARAM of
// EnumThreadWindows.
struct WindowCount {
  const char* className;
  int found;
};

// Counts a window whose class name matches, ignoring case; names longer than 63 characters are cut
// before the compare. Returning TRUE keeps the enumeration going over every window.
BOOL CALLBACK CountIfClass(HWND hwnd, LPARAM param) {
  auto* count = reinterpret_cast<WindowCount*>(param);
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  if (lstrcmpiA(name, count->className) == 0) ++count->found;
  return TRUE;
}

// Looks only at the calling thread's top-level windows, so windows of other processes never count.
int CountOwnWindows(const char* className) {
  WindowCount count{className, 0};
  EnumThreadWindows(GetCurrentThreadId(), CountIfClass, reinterpret_cast<LPARAM>(&count));
  return count.found;
}

}  // namespace

TEST_F(TrayUnitTest, EachDoubleClickShowsOneFreshListWindow) {
  winui::TrayIcon::SetShellCall(RecordShellCall);
  TfrmTray tray;
  // The icon's callback message, carrying WM_LBUTTONDBLCLK in lParam as the shell would send it.
  SendMessageA(tray.CoolTrayIcon1.Handle(), winui::TrayIcon::CallbackMessage, 1, WM_LBUTTONDBLCLK);
  TfrmList* first = frmList;
  ASSERT_NE(first, nullptr);
  SendMessageA(tray.CoolTrayIcon1.Handle(), winui::TrayIcon::CallbackMessage, 1, WM_LBUTTONDBLCLK);
  ASSERT_NE(frmList, nullptr);
  // After the second double-click exactly one list window exists, so the first one has been
  // destroyed, not kept beside the new one.
  EXPECT_EQ(CountOwnWindows("TfrmList"), 1) << "the first list window is gone";
  EXPECT_TRUE(IsWindowVisible(frmList->Handle()));
  // Deleted and cleared so that later tests start without a list window.
  delete frmList;
  frmList = nullptr;
}

TEST_F(TrayUnitTest, AboutCannotOpenTwiceWhileItsBoxIsOpen) {
  winui::TrayIcon::SetShellCall(RecordShellCall);
  TfrmTray tray;
  bool checked = false;
  // Click below does not return until the box closes, so this timer fires inside the about box's
  // modal loop.
  winui::Timer probe(50, [&] {
    probe.SetEnabled(false);
    EXPECT_FALSE(tray.mnuAbout.Enabled());
    tray.mnuAbout.Click();  // must not open a second box inside the first one's loop
    EXPECT_EQ(CountOwnWindows("TAboutBox"), 1);
    checked = true;
    // Closing the box ends its modal loop, so the outer Click returns.
    AboutBox->SetModalResult(IDOK);
  });
  probe.SetEnabled(true);
  tray.mnuAbout.Click();
  EXPECT_TRUE(checked);
  // Once the box has closed, the menu item is enabled again, the global pointer is null and no
  // window is left.
  EXPECT_TRUE(tray.mnuAbout.Enabled());
  EXPECT_EQ(AboutBox, nullptr);
  EXPECT_EQ(CountOwnWindows("TAboutBox"), 0);
}

TEST_F(TrayUnitTest, WindowsTheUserSeesBelongToTheTrayWindowAndStayInTheSwitchList) {
  winui::TrayIcon::SetShellCall(RecordShellCall);
  TfrmTray tray;
  // Set before the windows are built, because their owner is checked against this tray window.
  frmTray = &tray;
  {
    TfrmList list;
    TAboutBox about;
    TfrmMain question;
    const struct {
      const char* name;
      HWND window;
    } windows[] = {{"list window", list.Handle()}, {"about box", about.Handle()}, {"question dialog", question.Handle()}};
    for (const auto& w : windows) {
      // Owned by a window without a task-bar button: no button of their own.
      EXPECT_EQ(GetWindow(w.window, GW_OWNER), tray.Handle()) << w.name;
      LONG_PTR exStyle = GetWindowLongPtrA(w.window, GWL_EXSTYLE);
      EXPECT_TRUE(exStyle & WS_EX_APPWINDOW) << w.name << ": Alt+Tab lists it";
      EXPECT_FALSE(exStyle & WS_EX_TOOLWINDOW) << w.name;
      EXPECT_TRUE(exStyle & WS_EX_TOPMOST) << w.name << ": in front of the user's programs";
    }
    // Showing the list must not drop the topmost style it was given when built.
    list.Show();
    EXPECT_TRUE(IsWindowVisible(list.Handle()));
    EXPECT_TRUE(GetWindowLongPtrA(list.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) << "still topmost once shown";
  }
  frmTray = nullptr;
}
