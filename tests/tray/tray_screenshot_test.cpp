// The tray icon with its menu open, on Wine's virtual desktop, saved to screenshots/tray_menu.png.
#include <gtest/gtest.h>

#include "png_file.h"
#include "sentrel_process.h"

class SentrelScreenshot : public testing::Test {
 protected:
  void SetUp() override { SentrelProcess::EndLeftovers(); }
};

TEST_F(SentrelScreenshot, TrayIconWithItsOpenMenu) {
  SentrelProcess sentrel("screenshot", true);
  ASSERT_TRUE(sentrel.Start());
  HWND tray = SentrelProcess::WaitForTrayWindow(20000);
  ASSERT_NE(tray, nullptr);
  HWND icon = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (icon = FindWindowA("WinuiTrayIcon", nullptr)) != nullptr; }, 20000));
  Sleep(1500);  // the icon settles in the notification area

  // A right click on the icon, as the shell reports it; the menu opens at the pointer.
  int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  SetCursorPos(width - 60, height - 30);
  constexpr UINT kTrayCallback = WM_APP + 0x310;
  PostMessageA(icon, kTrayCallback, 1, WM_RBUTTONUP);
  EXPECT_TRUE(WaitFor([] { return FindWindowA("#32768", nullptr) != nullptr; }, 10000)) << "the menu opened";
  Sleep(800);

  CreateDirectoryA("..\\screenshots", nullptr);
  EXPECT_TRUE(png_file::CaptureScreen("..\\screenshots\\tray_menu.png"));

  SendMessageA(tray, WM_USER + 9, 0, 0);
  EXPECT_EQ(sentrel.WaitForExit(20000), 0u);
}
