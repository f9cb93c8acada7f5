// The about box: its read-me text, its links, the mail link and the updater, seen through the shell
// seam; and the tray menu's About item, greyed while the box is open.
#include "about_box.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <algorithm>

#include "forms.h"
#include "link_addresses.h"
#include "list_artwork.h"
#include "list_test_fixture.h"
#include "tray_window.h"
#include "wide_text.h"
#include "winui.h"

using namespace list_test;

namespace {

class AboutBoxTest : public testing::Test {
 protected:
  // Runs once before any test of the suite: the application object is initialized and titled
  // before any box or tray form is created.
  static void SetUpTestSuite() {
    winui::App().Initialize();
    winui::App().SetTitle("Sentrel");
  }
};

// Puts a file in place (or takes it away) for one test and restores what was there before.
class FileInPlace {
 public:
  // Copies the current file, if there is one, into saved_ before deleting it, so the destructor
  // can put its exact bytes back; a null content leaves the path absent, which is how a missing
  // file is set up.
  FileInPlace(std::string path, const char* content) : path_(std::move(path)) {
    std::ifstream old(path_, std::ios::binary);
    // existed_ is assigned inside the condition, and the old bytes are copied only when the file
    // could be opened.
    if ((existed_ = old.good())) saved_ << old.rdbuf();
    // Closes the stream before DeleteFileA so the file is no longer held open by this test when it
    // is deleted.
    old.close();
    DeleteFileA(path_.c_str());
    // Binary mode writes the content byte for byte, so a "\r\n" in a read-me arrives unchanged
    // instead of becoming "\r\r\n" as text mode would make it.
    if (content) std::ofstream(path_, std::ios::binary) << content;
  }
  // Deletes whatever the test left and writes the saved bytes back only if a file existed before,
  // so a path that was absent stays absent.
  ~FileInPlace() {
    DeleteFileA(path_.c_str());
    if (existed_) std::ofstream(path_, std::ios::binary) << saved_.str();
  }

 private:
  std::string path_;
  bool existed_ = false;
  std::stringstream saved_;
};

void ClickLabel(const winui::Form& form, const winui::Label& label) {
  // Sends the parent the STN_CLICKED notification a clicked notify-style static would send, with
  // control id 0 and the label's handle as lParam.
  SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(0, STN_CLICKED), reinterpret_cast<LPARAM>(label.Handle()));
}

// The control's client area as it draws it, one COLORREF per pixel, row by row.
std::vector<COLORREF> Drawn(HWND control, int& width, int& height) {
  RECT r{};
  GetClientRect(control, &r);
  // The client rectangle's left and top are 0, so right and bottom are the width and height.
  width = r.right;
  height = r.bottom;
  BITMAPINFO format{};
  // The negative height makes the DIB top-down, so row 0 is the top row and pixel (x, y) sits at
  // index y * width + x; 32 bits per pixel lets each one be read as a DWORD.
  format.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateDIBSection(dc, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, canvas);
  // Prefills with the button-face colour, so pixels the control leaves unpainted read as that
  // background.
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  // WM_PRINTCLIENT asks the control to paint its client area into the memory DC, whose pixels the
  // test can then read.
  SendMessageA(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  // Makes sure GDI has finished drawing into the section's bits before they are copied out.
  GdiFlush();
  std::vector<COLORREF> pixels(static_cast<const DWORD*>(bits), static_cast<const DWORD*>(bits) + width * height);
  // The canvas is selected out again before it is deleted, and the DC is deleted last.
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
  return pixels;
}

TEST_F(AboutBoxTest, LinkUnderlinesEndWhereTheirTextEnds) {
  TAboutBox box;
  for (const LinkLabel* link : {&box.websiteValue, &box.emailValue}) {
    int width = 0, height = 0;
    const std::vector<COLORREF> pixels = Drawn(link->Handle(), width, height);
    // The top-left pixel is taken as the background; any other value counts as ink.
    const COLORREF background = pixels.front();
    // The underline is the row with the most ink; the text is what lies above it.
    int underline = -1, mostInk = 0;
    // rightmost[y] holds the last inked column of row y, or -1 for a blank row.
    std::vector<int> rightmost(static_cast<size_t>(height), -1);
    for (int y = 0; y < height; ++y) {
      int ink = 0;
      for (int x = 0; x < width; ++x)
        if (pixels[static_cast<size_t>(y * width + x)] != background) {
          ++ink;
          rightmost[static_cast<size_t>(y)] = x;
        }
      // Strict greater-than keeps the first row on a tie.
      if (ink > mostInk) mostInk = ink, underline = y;
    }
    // The underline must lie below row 2, so there are rows of text above it to measure.
    ASSERT_GT(underline, 2) << link->Text();
    int textRight = -1;
    // Stops two rows short of the underline, so rows touching it don't count as text: with the
    // underline at row 12, rows 0 to 10 give textRight.
    for (int y = 0; y < underline - 1; ++y) textRight = std::max(textRight, rightmost[static_cast<size_t>(y)]);
    ASSERT_GT(textRight, 0) << link->Text();
    // The underline may overhang the text by at most one column.
    EXPECT_LE(rightmost[static_cast<size_t>(underline)], textRight + 1) << link->Text();
    // The control may be at most two columns wider than the text's last column: text ending at x =
    // 57 allows a width up to 60.
    EXPECT_LE(width, textRight + 3) << link->Text() << ": only the text is a link";
  }
}

// Columns from the first to the last that differ from the row's own colour at the left edge (the
// banner's background changes from row to row only).
std::pair<int, int> InkColumns(HDC dc, int width, int height) {
  // With first at width and last at -1, an image with no ink returns first > last, which the
  // caller's ASSERT_LT rejects.
  int first = width, last = -1;
  for (int y = 0; y < height; ++y) {
    // Each row is compared with its own leftmost pixel, so a background that changes from row to
    // row is not taken for ink.
    const COLORREF ground = GetPixel(dc, 0, y);
    for (int x = 0; x < width; ++x)
      if (GetPixel(dc, x, y) != ground) first = std::min(first, x), last = std::max(last, x);
  }
  return {first, last};
}

// Draws the tagline into a 274-pixel bitmap and checks that its ink stops short of the right edge
// and is as wide as the same text drawn with room to spare.
TEST_F(AboutBoxTest, TheBannerTaglineShowsItsLastLetterWhole) {
  const std::string text = "Guards your keyboard";
  const int width = 274, height = artwork::BannerHeight;
  winui::Bitmap tagline = artwork::BannerTagline(width, height, text);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, tagline.Handle());
  const auto [first, last] = InkColumns(dc, width, height);
  SelectObject(dc, old);
  ASSERT_LT(first, last);
  // With width 274 the last inked column must be below 266.
  EXPECT_LT(last, width - 8) << "the text keeps a margin at the right";

  // The same text in the banner's italic font, drawn without any clipping, is exactly as wide.
  winui::Bitmap free = winui::Bitmap::Create(width + 100, height, RGB(255, 255, 255));
  old = SelectObject(dc, free.Handle());
  // A height of -12 asks for a character height of 12 pixels; the TRUE argument makes it italic at
  // normal weight.
  HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, TRUE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, "Tahoma");
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  // Starting at x = 50 in a bitmap 374 wide leaves room on both sides, so nothing of the text is
  // clipped.
  TextOutA(dc, 50, 10, text.c_str(), static_cast<int>(text.size()));
  SelectObject(dc, oldFont);
  DeleteObject(font);
  const auto [freeFirst, freeLast] = InkColumns(dc, width + 100, height);
  SelectObject(dc, old);
  DeleteDC(dc);
  // The two ink widths may differ by one pixel.
  EXPECT_NEAR(last - first, freeLast - freeFirst, 1) << "no part of the text is cut off";
}

TEST_F(AboutBoxTest, ShowsTheReadmeBesideTheProgramOrNothing) {
  struct Case {
    const char* content;
    const char* shown;
  };
  for (const Case& c : {Case{"Sentrel 1.0\r\nGuards the keyboard.\r\n", "Sentrel 1.0\r\nGuards the keyboard."},
                        Case{"one line, no line end", "one line, no line end"}, Case{nullptr, ""}}) {
    SCOPED_TRACE(c.content ? c.content : "no readme.txt");
    // ProgramFolder() ends with a separator, since the file name is appended to it directly.
    FileInPlace readme(ProgramFolder() + "readme.txt", c.content);
    TAboutBox box;
    // In the first case the read-me's trailing "\r\n" is not shown; a file without a line end is
    // shown as it is, and a missing one gives an empty memo.
    EXPECT_EQ(box.readmeMemo.Text(), c.shown);
    EXPECT_TRUE(GetWindowLongPtrA(box.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  }
}

TEST_F(AboutBoxTest, LinksMailAndUpdaterGoToTheShell) {
  TAboutBox box;
  ShellRecorder shell;
  for (TRolloverImage* link : {&box.websiteRollover, &box.SupportRollover, &box.helpRollover})
    SendMessageA(link->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  ClickLabel(box, box.websiteValue);
  ClickLabel(box, box.emailValue);
  // In the order of the clicks: the three rollovers, then the website label; the fifth request,
  // from the mail label, is checked apart.
  const std::string pages[] = {HomePageAddress, SupportPageAddress, FaqPageAddress, HomePageAddress};
  ASSERT_EQ(shell.requests.size(), 5u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(winui::Narrow(shell.requests[i].file), pages[i]);
    // Page requests are owned by the application window, while the mail and updater requests below
    // are owned by the box.
    EXPECT_EQ(shell.requests[i].owner, winui::App().Handle());
  }
  EXPECT_EQ(box.emailValue.Text(), SupportMailAddress);
  EXPECT_EQ(winui::Narrow(shell.requests[4].file),
            std::string("mailto:") + SupportMailAddress + "?subject=Support Question - Sentrel");
  EXPECT_EQ(shell.requests[4].owner, box.Handle());
  EXPECT_EQ(shell.requests[4].verb, ShellVerb::Open);

  // The updater lies in the parent of the program's folder and is started only when it is there.
  std::string folder = ProgramFolder();
  folder.pop_back();
  const std::string updater = folder.substr(0, folder.find_last_of('\\') + 1) + "HalvornUpdater.exe";
  // Cleared so the updater's request, if any, is the only one at index 0.
  shell.requests.clear();
  {
    // A null content takes any updater away for this block; the destructor restores it at the
    // closing brace.
    FileInPlace absent(updater, nullptr);
    SendMessageA(box.UpdateRollover.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    EXPECT_TRUE(shell.requests.empty());
  }
  {
    // The file only has to exist: the recorder keeps the request instead of the shell running it.
    FileInPlace present(updater, "MZ");
    SendMessageA(box.UpdateRollover.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    ASSERT_EQ(shell.requests.size(), 1u);
    EXPECT_EQ(winui::Narrow(shell.requests[0].file), updater);
    EXPECT_EQ(shell.requests[0].owner, box.Handle());
  }
}

TEST_F(AboutBoxTest, TrayMenuGreysAboutWhileTheBoxIsOpen) {
  TfrmTray tray;
  bool greyedWhileOpen = false, boxWasOpen = false;
  // Click does not return while the box is open, so the check runs from this timer, 50 ms in,
  // inside the box's message loop.
  winui::Timer check(50, [&] {
    // Disabled first so the check runs only once.
    check.SetEnabled(false);
    boxWasOpen = AboutBox != nullptr && AboutBox->Visible();
    greyedWhileOpen = !tray.mnuAbout.Enabled();
    // Closing the box lets Click return; after it the item must be enabled again and the box
    // pointer cleared.
    if (AboutBox) AboutBox->Close();
  });
  check.SetEnabled(true);
  tray.mnuAbout.Click();
  EXPECT_TRUE(boxWasOpen);
  EXPECT_TRUE(greyedWhileOpen);
  EXPECT_TRUE(tray.mnuAbout.Enabled());
  EXPECT_EQ(AboutBox, nullptr);
}

}  // namespace
