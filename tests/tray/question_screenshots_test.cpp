// The notification window and a question dialog on Wine's virtual desktop, saved as
// screenshots/gui_notification_window.png and screenshots/gui_question_dialog.png for a look by eye.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "../startup/png_file.h"
#include "application.h"
#include "forms.h"
#include "ipc_callback.h"
#include "popup_window.h"
#include "question_dialog.h"
#include "question_test_support.h"

using namespace question_test;

namespace {

// A piece of the screen as a PNG file.
bool CaptureScreenPart(const RECT& r, const std::string& path) {
  const int width = r.right - r.left, height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  std::vector<std::uint8_t> rgb;
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  for (int i = 0; i < width * height; ++i)
    rgb.insert(rgb.end(), {static_cast<std::uint8_t>(pixels[i] >> 16), static_cast<std::uint8_t>(pixels[i] >> 8),
                           static_cast<std::uint8_t>(pixels[i])});
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return png_file::Write(path, width, height, rgb);
}

std::string NotepadPath() {
  char folder[MAX_PATH];
  GetSystemDirectoryA(folder, MAX_PATH);
  return std::string(folder) + "\\notepad.exe";
}

class QuestionScreenshotTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    winui::App().Initialize();
    winui::App().SetTitle("Sentrel");
    CreateDirectoryA("..\\screenshots", nullptr);
  }
};

TEST_F(QuestionScreenshotTest, NotificationWindowAtRest) {
  WriteShowPopup("1");
  TfrmPopup popup;
  frmPopup = &popup;
  std::string notice = "^";
  notice += NotepadPath();
  notice += ":DISABLE";
  std::thread sender([&] {
    char answer[4] = {};
    IpcCallback(QueueName, notice.c_str(), static_cast<DWORD>(notice.size()), answer, sizeof answer);
  });
  EXPECT_TRUE(PumpUntil([&] { return popup.TickCount >= 20; }, 5000)) << "the window slid in and came to rest";
  popup.TimerMoving.SetEnabled(false);
  sender.join();
  Pump(300);
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  EXPECT_TRUE(CaptureScreenPart({w - 360, h - 140, w, h}, "..\\screenshots\\gui_notification_window.png"));
  frmPopup = nullptr;
  WriteShowPopup(nullptr);
}

TEST_F(QuestionScreenshotTest, QuestionDialogForAKeyboardHook) {
  const std::string question = NotepadPath() + "*0*A:LL:2026/12/14-09.41.07";
  TfrmMain dialog;
  dialog.MessageText = question.c_str();
  dialog.Show();
  Pump(600);
  dialog.TimerPath.SetEnabled(false);
  Pump(200);
  EXPECT_TRUE(png_file::CaptureWindow(dialog.Handle(), "..\\screenshots\\gui_question_dialog.png"));
}

}  // namespace
