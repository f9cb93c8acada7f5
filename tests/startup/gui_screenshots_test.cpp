// Pictures of the four tabs with typical content, on Wine's virtual desktop, for people to look at, and
// the layout check on each tab. The registry list holds more rows than it shows, so it scrolls.
#include <gtest/gtest.h>
#include <windows.h>

#include "layout_check.h"
#include "machine_fixture.h"
#include "main_window.h"
#include "png_file.h"
#include "shortcut_file.h"
#include "window_environment.h"

using namespace bootwise;
using namespace testing_registry;

namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WindowEnvironment);

TEST(Screenshots, EachTab) {
  StartupMachine machine;
  const std::wstring run = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  PutText(HKEY_CURRENT_USER, run, L"Notepad", L"C:\\windows\\notepad.exe /min");
  PutText(HKEY_CURRENT_USER, run + L"_Bak", L"Old Updater", L"\"C:\\Program Files\\Updater\\upd.exe\" -check");
  PutText(HKEY_LOCAL_MACHINE, run, L"Desk", L"rundll32.exe shell32.dll,Control_RunDLL desk.cpl");
  PutText(HKEY_LOCAL_MACHINE, run, L"Explorer", L"C:\\windows\\explorer.exe");
  for (int i = 1; i <= 16; ++i)
    PutText(HKEY_LOCAL_MACHINE, run, L"Helper " + std::to_wstring(i), L"C:\\Program Files\\Helpers\\helper.exe /" + std::to_wstring(i));
  MakeShortcut(machine.userFolder + L"\\Notepad.lnk", L"C:\\windows\\notepad.exe");
  StartupMachine::MakeFile(machine.commonFolder + L"\\desktop.ini");
  StartupMachine::SetFilters(std::string("kbdhook\0kbdclass\0\0", 18));
  StartupMachine::WriteFile(machine.systemIni, "[boot]\r\nshell=Explorer.exe\r\n[386Enh]\r\ndevice=vmouse.386\r\n;device=old.386\r\n");
  StartupMachine::WriteFile(machine.winIni, "[windows]\r\nload=\r\nrun=C:\\Tools\\Tray.exe\r\n");

  TfrmMain window;
  window.SetText(kMainWindowCaption);
  window.Show();
  window.ListView1.SetFocus();
  window.ListView1.Select(0);
  CreateDirectoryA("..\\screenshots", nullptr);
  for (int tab = 0; tab < 4; ++tab) {
    window.PageControl.SetActivePageIndex(tab);
    Pump(600);
    std::string path = "..\\screenshots\\gui-bootwise-tab" + std::to_string(tab + 1) + ".png";
    EXPECT_TRUE(png_file::CaptureWindow(window.Handle(), path)) << path;
    const auto problems = layout_check::Problems(window.Handle());
    EXPECT_TRUE(problems.empty()) << "tab " << tab + 1 << ":" << layout_check::Joined(problems);
  }
  // The services tab's row of buttons spans its list.
  const RECT list = window.ListView2.Bounds();
  EXPECT_EQ(window.cmdServiceRestart.Bounds().left, list.left);
  EXPECT_EQ(window.cmdServiceChangeStartupMode.Bounds().right, list.right);
}

}  // namespace
