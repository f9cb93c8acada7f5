// The notification window and a question dialog on Wine's virtual desktop, saved as
// screenshots/gui_notification_window.png and screenshots/gui_question_dialog.png for a look by eye, and
// held to the layout check.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "application.h"
#include "forms.h"
#include "ipc_callback.h"
#include "layout_check.h"
#include "png_file.h"
#include "popup_window.h"
#include "question_dialog.h"
#include "question_test_support.h"

using namespace question_test;

namespace {

// Builds the full path of notepad.exe in the system folder, so the notice and the question both
// name a file that exists on this machine.
std::string NotepadPath() {
  char folder[MAX_PATH];
  GetSystemDirectoryA(folder, MAX_PATH);
  return std::string(folder) + "\\notepad.exe";
}

class QuestionScreenshotTest : public testing::Test {
 protected:
  // Runs once for the whole suite: the application object is initialized before any form is built,
  // and the screenshots folder one level up is created (an existing folder is left as it is).
  static void SetUpTestSuite() {
    winui::App().Initialize();
    winui::App().SetTitle("Sentrel");
    CreateDirectoryA("..\\screenshots", nullptr);
  }
};

TEST_F(QuestionScreenshotTest, NotificationWindowAtRest) {
  // With ShowPopup at "1" the popup shows; the value is deleted again at the end of the test.
  WriteShowPopup("1");
  TfrmPopup popup;
  frmPopup = &popup;
  std::string notice = "^";
  notice += NotepadPath();
  notice += ":DISABLE";
  // The callback runs on a helper thread so that the main thread stays free to pump the messages
  // that drive the window's timer.
  std::thread sender([&] {
    char answer[4] = {};
    IpcCallback(QueueName, notice.c_str(), static_cast<DWORD>(notice.size()), answer, sizeof answer);
  });
  EXPECT_TRUE(PumpUntil([&] { return popup.TickCount >= 20; }, 5000)) << "the window slid in and came to rest";
  // Stopping the slide timer holds the window still for the capture.
  popup.TimerMoving.SetEnabled(false);
  sender.join();
  Pump(300);
  // Captures the bottom-right 360 by 140 pixels; on a 1024x768 screen that is the rectangle from
  // 664,628 to 1024,768.
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  EXPECT_TRUE(png_file::CaptureScreenPart({w - 360, h - 140, w, h}, "..\\screenshots\\gui_notification_window.png"));
  const auto problems = layout_check::Problems(popup.Handle());
  EXPECT_TRUE(problems.empty()) << layout_check::Joined(problems);
  // Clears the global pointer before the local popup is destroyed, then deletes the setting.
  frmPopup = nullptr;
  WriteShowPopup(nullptr);
}

TEST_F(QuestionScreenshotTest, QuestionDialogForAKeyboardHook) {
  const std::string question = NotepadPath() + "*0*A:LL:2026/12/14-09.41.07";
  TfrmMain dialog;
  dialog.MessageText = question.c_str();
  dialog.Show();
  Pump(600);
  // Disabling the path timer after 600 ms means no more timer work runs during the short pump and
  // the capture.
  dialog.TimerPath.SetEnabled(false);
  Pump(200);
  EXPECT_TRUE(png_file::CaptureWindow(dialog.Handle(), "..\\screenshots\\gui_question_dialog.png"));
  const auto problems = layout_check::Problems(dialog.Handle());
  EXPECT_TRUE(problems.empty()) << layout_check::Joined(problems);
}

}  // namespace
