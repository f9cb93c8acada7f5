// The notification window's run: sliding in, the blink steps and the closing message sent to a window
// that stands in for the tray window (class "TfrmTray", caption "Sentrel"), and the click on its icon.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "application.h"
#include "form.h"
#include "popup_window.h"
#include "question_test_support.h"
#include "tray_messages.h"

using namespace question_test;

namespace {

// Keeps the tray window messages (WM_USER to WM_USER + 3) it receives.
class RecordingTray {
 public:
  RecordingTray() {
    form_.SetWindowProc([this](UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (msg >= WM_USER && msg <= WM_NOTIFY_DONE) {
        messages.push_back(msg);
        return 0;
      }
      return form_.DefaultWindowProc(msg, wParam, lParam);
    });
  }
  ~RecordingTray() { form_.SetWindowProc(nullptr); }
  std::vector<UINT> messages;

 private:
  winui::Form form_{TrayWindowClass, TrayWindowCaption, 100, 60};
};

class PopupWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    winui::App().Initialize();
    winui::App().SetTitle("Sentrel");
  }
  // A run as a notice starts it when the window is shown.
  void StartRun(const char* status) {
    popup.lblStatus.SetText(status);
    popup.TickCount = 0;
    popup.SetLeft(GetSystemMetrics(SM_CXSCREEN));
    popup.ShowInactive();
  }
  RecordingTray tray;
  TfrmPopup popup;
};

TEST_F(PopupWindowTest, TicksSlideInBlinkEveryTwelveAndEndAfterSixtySeven) {
  const int w = GetSystemMetrics(SM_CXSCREEN);
  ASSERT_EQ(popup.Width(), 142);
  ASSERT_EQ(popup.Height(), 37);
  struct Status {
    const char* caption;
    UINT blink;
  };
  const Status statuses[] = {{"DISABLE", WM_NOTIFY_DISABLED}, {"ENABLE", WM_NOTIFY_ENABLED}, {"", WM_NOTIFY_ENABLED}};
  // Left edge after a tick: 10 pixels a tick from the screen's edge, then at rest one pixel inside it.
  const struct {
    int tick, left;
  } positions[] = {{1, w - 10}, {2, w - 20}, {13, w - 130}, {14, w - 140}, {15, w - 143}, {16, w - 143}, {66, w - 143}};
  const std::set<int> blinkTicks = {1, 13, 25, 37, 49, 61};
  const int doneTick = 67;

  for (const Status& status : statuses) {
    SCOPED_TRACE(status.caption);
    StartRun(status.caption);
    std::vector<int> lefts(1);
    std::vector<std::vector<UINT>> sent(1);
    for (int tick = 1; tick <= doneTick; ++tick) {
      tray.messages.clear();
      popup.TimerMovingTimer();
      lefts.push_back(popup.Left());
      sent.push_back(tray.messages);
    }
    for (const auto& p : positions) EXPECT_EQ(lefts[p.tick], p.left) << "tick " << p.tick;
    for (int tick = 1; tick <= doneTick; ++tick) {
      std::vector<UINT> expected;
      if (blinkTicks.count(tick)) expected = {status.blink};
      if (tick == doneTick) expected = {WM_NOTIFY_DONE};
      EXPECT_EQ(sent[tick], expected) << "tick " << tick;
    }
    EXPECT_FALSE(popup.Visible());
    EXPECT_EQ(popup.TickCount, 0);
  }
}

TEST_F(PopupWindowTest, RunOnItsOwnTimerSendsSixBlinksAndTheEndThenHides) {
  StartRun("DISABLE");
  popup.TimerMoving.SetEnabled(true);
  ASSERT_TRUE(PumpUntil([&] { return !popup.TimerMoving.Enabled(); }, 8000));
  std::vector<UINT> expected(6, WM_NOTIFY_DISABLED);
  expected.push_back(WM_NOTIFY_DONE);
  EXPECT_EQ(tray.messages, expected);
  EXPECT_FALSE(popup.Visible());
  EXPECT_EQ(popup.Left(), GetSystemMetrics(SM_CXSCREEN) - 143);
}

TEST_F(PopupWindowTest, ClickOnTheIconShowsTheApplicationAndStopsTheRunWhereItIs) {
  StartRun("ENABLE");
  popup.TimerMoving.SetEnabled(true);
  for (int tick = 0; tick < 5; ++tick) popup.TimerMovingTimer();
  tray.messages.clear();
  HWND icon = popup.ImageICON.Handle();
  SendMessageA(icon, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  SendMessageA(icon, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  EXPECT_EQ(tray.messages, std::vector<UINT>{WM_USER});
  EXPECT_FALSE(popup.TimerMoving.Enabled());
  EXPECT_FALSE(popup.Visible());
  EXPECT_EQ(popup.TickCount, 5) << "the count is kept; no closing message";
}

}  // namespace
