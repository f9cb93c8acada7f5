// The queue "Orvanne" served by the tray application's callback: notices and questions sent through
// the real queue by other threads, handed over to this (main) thread, answered in real dialogs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "application.h"
#include "forms.h"
#include "ipc_callback.h"
#include "ipcqueue.h"
#include "popup_window.h"
#include "question_test_support.h"
#include "sentrel_process.h"

using namespace question_test;

namespace {

// Written into both halves of the answer buffer beforehand, so any write by the callback shows as
// a different value.
constexpr DWORD kUntouched = 0x5A5A5A5A;
constexpr DWORD kAllow = 0xFFFFFFFF, kDeny = 0;

// One message on its way from a thread of its own: through the real queue, or straight into the
// callback with an answer buffer prefilled with kUntouched, to see what the callback leaves there.
class Exchange {
 public:
  enum class Route { Queue, Callback };
  // A messageLength of ~0u means the whole string; a smaller one hands over only a prefix of the
  // same bytes.
  Exchange(const std::string& message, Route route, DWORD messageLength = ~0u, DWORD answerLength = 4)
      : message_(message) {
    // Both four-byte halves are prefilled, so a two-byte write would also show in the first word.
    std::memcpy(answer_, &kUntouched, 4);
    std::memcpy(answer_ + 4, &kUntouched, 4);
    DWORD length = messageLength == ~0u ? static_cast<DWORD>(message_.size()) : messageLength;
    // The worker starts at once and captures this, so the Exchange must stay where it is until the
    // destructor has joined it.
    worker_ = std::thread([this, route, length, answerLength] {
      // The queue route waits up to 30000 ms for the answer; the callback route calls the handler
      // itself on the worker thread.
      if (route == Route::Queue)
        sent_ = ipcqueue::SendIpcMessage(QueueName, message_.data(), length, answer_, answerLength, 30000);
      else
        IpcCallback(QueueName, message_.data(), length, answer_, answerLength);
      // Atomic, so the main thread pumping in Finish sees the worker's end.
      done_ = true;
    });
  }
  // Leaving an Exchange's scope waits for its worker, so every buffer outlives the thread that
  // writes it.
  ~Exchange() { worker_.join(); }
  bool Done() const { return done_; }
  bool Sent() const { return sent_; }
  // Only the first four bytes make the answer word.
  DWORD Answer() const {
    DWORD word;
    std::memcpy(&word, answer_, 4);
    return word;
  }
  // Handles the main thread's messages until the exchange is over.
  bool Finish(DWORD timeoutMs = 10000) { return PumpUntil([this] { return Done(); }, timeoutMs); }

 private:
  std::string message_;
  unsigned char answer_[8];
  std::atomic<bool> done_{false}, sent_{false};
  std::thread worker_;
};

using Route = Exchange::Route;

// A question is path, a '*'-separated 0, and a record with its detection code and time.
const std::string kQuestionA = "c:\\tools\\keyspy.exe*0*A:LL:2026/12/14-09.41.07";
const std::string kQuestionB = "c:\\games\\overlay.exe*0*W:GK:2026/12/14-09.41.09";

class IpcMessagesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    winui::App().Initialize();
    winui::App().SetTitle("Sentrel");
  }
  // Order matters: the setting is cleared and the popup made and published in frmPopup before the
  // queue opens, so no message arrives before there is a window to use.
  void SetUp() override {
    WriteShowPopup(nullptr);
    popup_ = std::make_unique<TfrmPopup>();
    frmPopup = popup_.get();
    ASSERT_TRUE(ipcqueue::OpenIpcQueue(QueueName, IpcCallback));
  }
  // The reverse order: the queue is closed before frmPopup is cleared and the window destroyed.
  void TearDown() override {
    ipcqueue::CloseIpcQueue(QueueName);
    frmPopup = nullptr;
    popup_.reset();
    WriteShowPopup(nullptr);
  }
  TfrmPopup& Popup() { return *popup_; }
  // Back to idle between notices of one test.
  void Idle() {
    Popup().TimerMoving.SetEnabled(false);
    Popup().Hide();
    Popup().lblStatus.SetText("");
    // Emptying MessageText lets the next check see only the path the next notice writes.
    Popup().MessageText[0] = 0;
  }

 private:
  std::unique_ptr<TfrmPopup> popup_;
};

TEST_F(IpcMessagesTest, NoticeSetsStatusAndPathStartsTheRunAndShowsOnlyWhenShowPopupIsOne) {
  struct Case {
    const char* showPopup;  // null: no value
    const char* message;
    bool shown;
    const char* status;
    COLORREF color;
  };
  // Only exactly "1" shows the popup; "0", no value and "1 " do not; the status text and colour
  // are set in every case, red for ENABLE and blue for DISABLE.
  const Case cases[] = {
      {"1", "^C:\\Tools\\tool.exe:ENABLE", true, "ENABLE", 0x0000FF},
      {"1", "^C:\\Tools\\tool.exe:DISABLE", true, "DISABLE", 0xFF0000},
      {"0", "^C:\\Tools\\tool.exe:ENABLE", false, "ENABLE", 0x0000FF},
      {nullptr, "^C:\\Tools\\tool.exe:DISABLE", false, "DISABLE", 0xFF0000},
      {"1 ", "^C:\\Tools\\tool.exe:ENABLE", false, "ENABLE", 0x0000FF},
  };
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.showPopup ? c.showPopup : "(none)") + " " + c.message);
    Idle();
    WriteShowPopup(c.showPopup);
    Exchange notice(c.message, Route::Queue);
    ASSERT_TRUE(notice.Finish());
    EXPECT_TRUE(notice.Sent());
    EXPECT_EQ(notice.Answer(), 0u) << "a notice writes no answer: the queue's zero-filled buffer comes back";
    // The leading '^' and the trailing ":STATUS" are stripped from the path.
    EXPECT_STREQ(Popup().MessageText, "C:\\Tools\\tool.exe");
    EXPECT_EQ(Popup().lblStatus.Text(), c.status);
    EXPECT_EQ(LabelTextColor(Popup().lblStatus.Handle()), c.color);
    // The run's timer is started whether the popup is shown or not.
    EXPECT_TRUE(Popup().TimerMoving.Enabled());
    EXPECT_EQ(Popup().Visible(), c.shown);
    if (c.shown) {
      EXPECT_EQ(Popup().lblName.Text(), "tool.exe");
      // The shown popup sits 30 pixels above the bottom of the screen, and its left edge lies
      // between fully on screen and the screen's right edge.
      EXPECT_EQ(Popup().Top(), screenHeight - Popup().Height() - 30);
      EXPECT_GE(Popup().Left(), screenWidth - Popup().Width() - 1);
      EXPECT_LE(Popup().Left(), screenWidth);
      EXPECT_EQ(GetWindowLongPtrA(Popup().Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, WS_EX_TOPMOST);
    }
  }
  Idle();
}

TEST_F(IpcMessagesTest, ShownNoticeRestartsTheRunAndHiddenNoticeCountsOn) {
  WriteShowPopup("1");
  // Preset so the two notices show whether the count is reset or kept.
  Popup().TickCount = 40;
  {
    Exchange notice("^C:\\a.exe:ENABLE", Route::Callback);
    ASSERT_TRUE(notice.Finish());
  }
  // Below 10 allows for a few ticks before the check.
  EXPECT_LT(Popup().TickCount, 10) << "a shown notice counts from 0";
  Popup().TimerMoving.SetEnabled(false);
  Popup().Hide();
  WriteShowPopup("0");
  Popup().TickCount = 40;
  {
    Exchange notice("^C:\\a.exe:ENABLE", Route::Callback);
    ASSERT_TRUE(notice.Finish());
  }
  EXPECT_GE(Popup().TickCount, 40) << "a hidden notice counts on from where the last run stopped";
  Idle();
}

TEST_F(IpcMessagesTest, QuestionAnswerWordFollowsTheButtonAndTheCloseBoxLeavesItAlone) {
  struct Case {
    const char* action;  // button caption, or null for the close box
    Route route;
    DWORD expected;
  };
  // The close box is tried only on the callback route; it must leave the answer word untouched.
  const Case cases[] = {
      {"&Enable", Route::Queue, kAllow},
      {"&Disable", Route::Queue, kDeny},
      {"&Enable", Route::Callback, kAllow},
      {"&Disable", Route::Callback, kDeny},
      {nullptr, Route::Callback, kUntouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action ? c.action : "close box") + (c.route == Route::Queue ? " queue" : " callback"));
    std::atomic<bool> found{false};
    // Plays the user on its own thread: it waits for the dialog and presses a button or the close
    // box while the main thread pumps in Finish.
    std::thread user([&] {
      HWND dialog = WaitForDialog("c:\\tools\\keyspy.exe");
      found = dialog != nullptr;
      if (!dialog) return;
      if (c.action)
        PressButton(dialog, c.action);
      else
        CloseByCloseBox(dialog);
    });
    Exchange question(kQuestionA, c.route);
    EXPECT_TRUE(question.Finish(20000));
    user.join();
    EXPECT_TRUE(found);
    EXPECT_EQ(question.Answer(), c.expected);
  }
}

TEST_F(IpcMessagesTest, CallbackReadsOnlyWhatItIsGivenAndWritesOnlyBigEnoughAnswers) {
  // Bytes past the given length would turn the status into ENABLE.
  const std::string unterminated = "^C:\\x\\spy.exe:DISABLE:ENABLE";
  {
    // Seven bytes fewer ends the notice at ":DISABLE": the 28-byte string is cut to its first 21.
    Exchange notice(unterminated, Route::Callback, static_cast<DWORD>(unterminated.size() - 7));
    ASSERT_TRUE(notice.Finish());
    // A notice writes no answer, so the marker stays.
    EXPECT_EQ(notice.Answer(), kUntouched);
  }
  EXPECT_STREQ(Popup().MessageText, "C:\\x\\spy.exe");
  EXPECT_EQ(Popup().lblStatus.Text(), "DISABLE");
  Idle();

  // A path longer than the window's buffer is cut, the status still read from the whole notice.
  const std::string longPath = "C:\\" + std::string(400, 'p') + ".exe";
  {
    Exchange notice("^" + longPath + ":ENABLE", Route::Callback);
    ASSERT_TRUE(notice.Finish());
  }
  // MessageText keeps the first 270 characters of the path.
  EXPECT_EQ(std::string(Popup().MessageText), longPath.substr(0, 270));
  EXPECT_EQ(Popup().lblStatus.Text(), "ENABLE");
  Idle();

  // An answer buffer too small for the word is left as it is.
  std::thread user([] {
    // The user thread answers Enable, but with a two-byte buffer the answer must not be written.
    if (HWND dialog = WaitForDialog("c:\\tools\\keyspy.exe")) PressButton(dialog, "&Enable");
  });
  {
    // An answer length of 2, smaller than the word.
    Exchange question(kQuestionA, Route::Callback, ~0u, 2);
    EXPECT_TRUE(question.Finish(20000));
    EXPECT_EQ(question.Answer(), kUntouched);
  }
  user.join();
}

TEST_F(IpcMessagesTest, NoticeWithoutWindowOrWithUnreadableSettingEndsQuietly) {
  // Before the notification window exists the notice is dropped.
  TfrmPopup* popup = frmPopup;
  // A null frmPopup stands for the time before the window exists; it is put back below.
  frmPopup = nullptr;
  {
    Exchange notice("^C:\\early.exe:ENABLE", Route::Callback);
    EXPECT_TRUE(notice.Finish());
    EXPECT_EQ(notice.Answer(), kUntouched);
  }
  frmPopup = popup;
  EXPECT_STREQ(Popup().MessageText, "");

  // A setting of the wrong type fails the hand-over after the status is set; no box, no run.
  DWORD number = 1;
  // ShowPopup is stored as a number where text is read, which fails the hand-over.
  RegSetKeyValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanne\\Settings", "ShowPopup", REG_DWORD, &number, sizeof number);
  {
    Exchange notice("^C:\\typed.exe:DISABLE", Route::Callback);
    EXPECT_TRUE(notice.Finish());
    EXPECT_EQ(notice.Answer(), kUntouched);
  }
  EXPECT_STREQ(Popup().MessageText, "C:\\typed.exe");
  EXPECT_EQ(Popup().lblStatus.Text(), "DISABLE");
  // The run is not started and the popup stays hidden, though the path and status were already
  // set.
  EXPECT_FALSE(Popup().TimerMoving.Enabled());
  EXPECT_FALSE(Popup().Visible());
}

TEST_F(IpcMessagesTest, TwoQuestionsCompleteLastInFirstOut) {
  // The first question is sent through the queue and held open by its dialog.
  Exchange earlier(kQuestionA, Route::Queue);
  std::unique_ptr<Exchange> second;
  struct Seen {
    bool firstDialog = false, secondDialog = false, firstEnabledBehindSecond = true;
    bool secondDoneAlone = false, firstStillWaiting = false;
  } seen;
  std::thread user([&] {
    HWND first = WaitForDialog("c:\\tools\\keyspy.exe");
    seen.firstDialog = first != nullptr;
    if (!first) return;
    // The second question starts only once the first dialog is on screen, from the user thread.
    second = std::make_unique<Exchange>(kQuestionB, Route::Queue);
    HWND secondDialog = WaitForDialog("c:\\games\\overlay.exe");
    seen.secondDialog = secondDialog != nullptr;
    if (!secondDialog) return;
    // While the second dialog is open, the first must be disabled.
    seen.firstEnabledBehindSecond = IsWindowEnabled(first) != FALSE;
    PressButton(secondDialog, "&Disable");
    // Waits up to 500 × 20 ms = 10 s for the second answer alone.
    for (int i = 0; i < 500 && !second->Done(); ++i) Sleep(20);
    seen.secondDoneAlone = second->Done() && !earlier.Done();
    // A further 300 ms shows the first question still waits after the second is done, until its
    // own dialog is answered.
    Sleep(300);
    seen.firstStillWaiting = !earlier.Done();
    PressButton(first, "&Enable");
  });
  EXPECT_TRUE(earlier.Finish(30000));
  user.join();
  ASSERT_TRUE(seen.firstDialog);
  ASSERT_TRUE(seen.secondDialog);
  EXPECT_FALSE(seen.firstEnabledBehindSecond) << "the later dialog disables the earlier one";
  EXPECT_TRUE(seen.secondDoneAlone) << "the later question is answered while the earlier one waits";
  EXPECT_TRUE(seen.firstStillWaiting);
  EXPECT_EQ(second->Answer(), kDeny);
  EXPECT_EQ(earlier.Answer(), kAllow);
}

TEST_F(IpcMessagesTest, NoticeWhileQuestionIsOpenIsShownAtOnce) {
  WriteShowPopup("1");
  bool dialogFound = false, noticeDone = false, popupShown = false;
  std::thread user([&] {
    HWND dialog = WaitForDialog("c:\\tools\\keyspy.exe");
    dialogFound = dialog != nullptr;
    if (!dialog) return;
    {
      // The notice is sent while the question's dialog is open; its Done within 10 s means it was
      // handled without waiting for the dialog.
      Exchange notice("^C:\\Tools\\tool.exe:ENABLE", Route::Queue);
      for (int i = 0; i < 500 && !notice.Done(); ++i) Sleep(20);
      noticeDone = notice.Done();
    }
    // The popup must already be visible while the dialog is still open.
    popupShown = IsWindowVisible(frmPopup->Handle()) != FALSE;
    PressButton(dialog, "&Enable");
  });
  Exchange question(kQuestionA, Route::Queue);
  EXPECT_TRUE(question.Finish(30000));
  user.join();
  ASSERT_TRUE(dialogFound);
  EXPECT_TRUE(noticeDone);
  EXPECT_TRUE(popupShown);
  EXPECT_EQ(Popup().lblName.Text(), "tool.exe");
  EXPECT_EQ(question.Answer(), kAllow);
  Idle();
}

TEST_F(IpcMessagesTest, ClosingTheQueueWhileQuestionIsOpenDoesNotWaitForIt) {
  bool dialogFound = false, closed = false, dialogStillOpen = false;
  std::thread user([&] {
    HWND dialog = WaitForDialog("c:\\tools\\keyspy.exe");
    dialogFound = dialog != nullptr;
    if (!dialog) return;
    // As a session disconnect does: in the main thread, here inside the dialog's loop.
    std::thread closer([&] {
      winui::App().Synchronize([] { ipcqueue::CloseIpcQueue(QueueName); });
      closed = true;
    });
    // Gives the close up to 250 × 20 ms = 5 s to return while the dialog is still open.
    for (int i = 0; i < 250 && !closed; ++i) Sleep(20);
    // The dialog must still be open after the close returned; pressing Enable then lets the sender
    // go.
    dialogStillOpen = IsWindowVisible(dialog) != FALSE;
    PressButton(dialog, "&Enable");
    closer.join();
  });
  Exchange question(kQuestionA, Route::Queue);
  EXPECT_TRUE(question.Finish(30000)) << "the sender is let go once the dialog has closed";
  user.join();
  ASSERT_TRUE(dialogFound);
  EXPECT_TRUE(closed) << "closing the queue returned while the question was open";
  EXPECT_TRUE(dialogStillOpen);
}

// Sentrel.exe itself serves the queue: a question is asked in its dialog and the answer travels back;
// a notice brings up its notification window, which hides again when its run ends.
TEST(SentrelQueueTest, RunningProgramAnswersQuestionsAndShowsNotices) {
  SentrelProcess::EndLeftovers();
  WriteShowPopup("1");
  SentrelProcess sentrel("questions", true);
  ASSERT_TRUE(sentrel.Start());
  HWND tray = SentrelProcess::WaitForTrayWindow(20000);
  ASSERT_NE(tray, nullptr);
  // The tray window exists before the queue does; once the library reaches this process the start-up
  // has opened the queue.
  ASSERT_TRUE(WaitFor([] { return GetModuleHandleA("Guardlet.dll") != nullptr; }, 20000));

  const struct {
    const char* button;
    DWORD expected;
  } answers[] = {{"&Enable", kAllow}, {"&Disable", kDeny}};
  for (const auto& a : answers) {
    SCOPED_TRACE(a.button);
    bool found = false;
    std::thread user([&] {
      // The dialog is looked for only among the started process's windows.
      HWND dialog = WaitForDialog("c:\\tools\\keyspy.exe", 20000, sentrel.ProcessId());
      found = dialog != nullptr;
      if (dialog) PressButton(dialog, a.button);
    });
    // Preset so an answer that is never written shows as the marker.
    DWORD answer = kUntouched;
    EXPECT_TRUE(ipcqueue::SendIpcMessage(QueueName, kQuestionA.c_str(), static_cast<DWORD>(kQuestionA.size()), &answer,
                                         sizeof answer, 30000));
    user.join();
    EXPECT_TRUE(found);
    EXPECT_EQ(answer, a.expected);
  }

  DWORD answer = kUntouched;
  const std::string notice = "^C:\\Tools\\tool.exe:DISABLE";
  // Timed to show the notice is answered without waiting for the popup's run.
  const DWORD sent = GetTickCount();
  EXPECT_TRUE(ipcqueue::SendIpcMessage(QueueName, notice.c_str(), static_cast<DWORD>(notice.size()), &answer,
                                       sizeof answer, 30000));
  EXPECT_LT(GetTickCount() - sent, 1500u) << "a notice is answered at once";
  HWND popup = FindWindowA("TfrmPopup", "Sentrel");
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(popup) != FALSE; }, 5000));
  EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(popup) == FALSE; }, 10000)) << "the run ends and hides it";

  // The program is expected to end with exit code 0 after this message to its tray window.
  SendMessageA(tray, WM_USER + 9, 0, 0);
  EXPECT_EQ(sentrel.WaitForExit(20000), 0u);
  // Removes the ShowPopup value written at the start.
  WriteShowPopup(nullptr);
}

}  // namespace
