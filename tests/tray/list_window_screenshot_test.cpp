// The list window with three records, with a name outside the code page, and the about box, on Wine's
// virtual desktop, saved to screenshots/gui_list_window.png, gui_list_window_wide.png and
// gui_about_box.png for a look by eye, and held to the layout check.
#include <gtest/gtest.h>

#include <fstream>

#include "about_box.h"
#include "forms.h"
#include "layout_check.h"
#include "list_test_fixture.h"
#include "list_window.h"
#include "png_file.h"
#include "tray_window.h"
#include "winui.h"

using namespace list_test;

namespace {

class ListScreenshotTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    winui::App().Initialize();
    winui::App().SetTitle("Sentrel");
    CreateDirectoryA("..\\screenshots", nullptr);
  }
};

TEST_F(ListScreenshotTest, ListWindowWithThreeRecords) {
  DeleteListKey();
  SeedRecord("c:\\program files\\notes\\notes.exe", "A:GK:2026/12/14-09.41.07:ENABLE");
  SeedRecord("c:\\windows\\system32\\notepad.exe", "W:LL:2026/12/14-10.02.55:DISABLE");
  SeedRecord("c:\\tools\\keyspy\\hook.dll", "A:HH:2026/12/13-22.17.30:ENABLE");
  {
    // The tray window lends the list its menu pictures and the generic module picture.
    TfrmTray tray;
    frmTray = &tray;
    TfrmList form;
    form.Show();
    Pump(800);
    EXPECT_TRUE(png_file::CaptureWindow(form.Handle(), "..\\screenshots\\gui_list_window.png"));
    const auto problems = layout_check::Problems(form.Handle());
    EXPECT_TRUE(problems.empty()) << layout_check::Joined(problems);
    frmTray = nullptr;
  }
  DeleteListKey();
}

// A program whose path lies outside the code page, selected: the list and the path show its letters.
TEST_F(ListScreenshotTest, ListWindowWithANameOutsideTheCodePage) {
  DeleteListKey();
  SeedRecord("c:\\tools\\keyspy\\hook.dll", "A:HH:2026/12/13-22.17.30:ENABLE");
  SeedWideRecord(L"c:\\\x03b5\x03c1\x03b3\x03b1\x03bb\x03b5\x03af\x03b1\\\x03ba\x03bb\x03b5\x03b9\x03b4\x03af.exe",
                 "W:LL:2026/12/14-10.02.55:DISABLE");
  {
    TfrmTray tray;
    frmTray = &tray;
    TfrmList form;
    form.HookerList.Select(1);
    form.Show();
    Pump(800);
    EXPECT_TRUE(png_file::CaptureWindow(form.Handle(), "..\\screenshots\\gui_list_window_wide.png"));
    frmTray = nullptr;
  }
  DeleteListKey();
}

TEST_F(ListScreenshotTest, AboutBox) {
  const std::string readme = ProgramFolder() + "readme.txt";
  bool hadReadme = GetFileAttributesA(readme.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (!hadReadme)
    std::ofstream(readme) << "Sentrel guards your desktop against programs that spy on the keyboard.\n\n"
                             "Open the Keylogger List from the tray icon to allow, deny or forget the programs\n"
                             "that used keyboard-spying calls.\n";
  {
    TAboutBox box;
    box.Show();
    Pump(800);
    EXPECT_TRUE(png_file::CaptureWindow(box.Handle(), "..\\screenshots\\gui_about_box.png"));
    const auto problems = layout_check::Problems(box.Handle());
    EXPECT_TRUE(problems.empty()) << layout_check::Joined(problems);
  }
  if (!hadReadme) DeleteFileA(readme.c_str());
}

}  // namespace
