// Sentrel.exe as a whole, run from a folder of its own beside a stand-in hook library that only loads:
// single start, loading and unloading everywhere, the setting at exit, the queue across session
// changes, and the failure to load.
#include <gtest/gtest.h>

#include <functional>

#include "ipcqueue.h"
#include "message_box.h"
#include "sentrel_process.h"

class SentrelProgram : public testing::Test {
 protected:
  void SetUp() override { SentrelProcess::EndLeftovers(); }
};

namespace {

constexpr UINT WM_WTSSESSION_CHANGE_MESSAGE = 0x2B1;

bool LibraryLoadedHere() { return GetModuleHandleA("Guardlet.dll") != nullptr; }

// Starts the program; its tray window once that exists and the library has reached this process, else
// null.
HWND StartUntilLoadedHere(SentrelProcess& sentrel) {
  if (!sentrel.Start()) return nullptr;
  HWND tray = SentrelProcess::WaitForTrayWindow(15000);
  return tray && WaitFor(LibraryLoadedHere, 15000) ? tray : nullptr;
}

bool QueueServed() {
  DWORD answer = 0xABCD;
  return ipcqueue::SendIpcMessage("Orvanne", "^C:\\probe.exe:ENABLE", 20, &answer, sizeof answer, 3000);
}

// The notification-area icon's window of the tray application, to which the shell reports clicks.
HWND TrayIconWindow(DWORD processId) {
  for (HWND window = nullptr; (window = FindWindowExA(nullptr, window, "WinuiTrayIcon", nullptr)) != nullptr;) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == processId) return window;
  }
  return nullptr;
}

// Chooses Exit in the tray icon's menu as a user would: a right click on the icon, then the item's key.
void ChooseExitFromTheTrayMenu(DWORD processId) {
  constexpr UINT kTrayIconCallback = WM_APP + 0x310;
  HWND icon = TrayIconWindow(processId);
  ASSERT_NE(icon, nullptr);
  PostMessageA(icon, kTrayIconCallback, 1, WM_RBUTTONUP);
  HWND menu = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (menu = FindWindowA("#32768", nullptr)) != nullptr && IsWindowVisible(menu); }, 10000));
  PostMessageA(menu, WM_CHAR, 'x', 0);
}

}  // namespace

TEST_F(SentrelProgram, EveryWayOutSavesTheSettingAndUnloadsTheLibraryAsExitDoes) {
  const struct {
    const char* way;
    std::function<void(SentrelProcess&, HWND)> end;
  } ways[] = {
      {"the Exit item", [](SentrelProcess& p, HWND) { ChooseExitFromTheTrayMenu(p.ProcessId()); }},
      {"WM_CLOSE posted", [](SentrelProcess&, HWND tray) { PostMessageA(tray, WM_CLOSE, 0, 0); }},
      {"SC_CLOSE", [](SentrelProcess&, HWND tray) { PostMessageA(tray, WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"WM_QUIT posted", [](SentrelProcess&, HWND tray) { PostMessageA(tray, WM_QUIT, 0, 0); }},
      {"end of the session",
       [](SentrelProcess& p, HWND tray) {
         EXPECT_NE(SendMessageA(tray, WM_QUERYENDSESSION, 0, 0), 0);
         SendMessageA(tray, WM_ENDSESSION, TRUE, 0);
         // The system ends the process right after: all must be done by now.
         HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, p.ProcessId());
         if (process) {
           TerminateProcess(process, 0);
           CloseHandle(process);
         }
       }},
  };
  for (const auto& w : ways) {
    SetShowPopup(nullptr);
    SentrelProcess sentrel("ways", true);
    HWND tray = StartUntilLoadedHere(sentrel);
    ASSERT_NE(tray, nullptr);
    // Fully started first: Procsift, started last, has run.
    ASSERT_TRUE(WaitFor([&] { return sentrel.Exists("procsift.ran"); }, 15000));
    w.end(sentrel, tray);
    EXPECT_EQ(sentrel.WaitForExit(15000), 0u) << w.way;
    EXPECT_EQ(ReadShowPopup(), "0") << w.way << ": the setting is saved";
    EXPECT_TRUE(WaitFor([] { return !LibraryLoadedHere(); }, 15000)) << w.way << ": the library is unloaded";
    if (LibraryLoadedHere()) return;  // the next way would start from a loaded library
  }
}

TEST_F(SentrelProgram, StartsOnceLoadsEverywhereAndExitsOn1033WithTheLibraryUnloaded) {
  SetShowPopup(nullptr);
  SentrelProcess sentrel("start", true);
  ASSERT_TRUE(sentrel.Start());
  HWND tray = SentrelProcess::WaitForTrayWindow(15000);
  ASSERT_NE(tray, nullptr);
  EXPECT_TRUE(WaitFor(LibraryLoadedHere, 15000)) << "the library reaches the other processes, this one too";
  EXPECT_TRUE(WaitFor([&] { return sentrel.Exists("procsift.ran"); }, 10000)) << "Procsift starts with the program";
  RECT where{};
  GetWindowRect(tray, &where);
  EXPECT_EQ(where.left, -5000) << "the tray window stays off-screen";

  SentrelProcess second("second", true);
  ASSERT_TRUE(second.Start());
  EXPECT_EQ(second.WaitForExit(15000), 0u) << "a second start ends with exit code 0";
  EXPECT_FALSE(second.Exists("procsift.ran")) << "a second start starts nothing";
  EXPECT_EQ(FindWindowA("TfrmTray", "Sentrel"), tray);
  EXPECT_EQ(SentrelProcess::CountTrayWindows(), 1);

  EXPECT_EQ(SendMessageA(tray, WM_USER + 6, 0, 0), 0) << "1030 is not one of the tray window's messages";
  EXPECT_TRUE(IsWindow(tray));

  SendMessageA(tray, WM_USER + 9, 0, 0);
  EXPECT_EQ(sentrel.WaitForExit(15000), 0u);
  EXPECT_EQ(ReadShowPopup(), "0") << "a missing setting is written as 0 at exit";
  EXPECT_TRUE(WaitFor([] { return !LibraryLoadedHere(); }, 15000)) << "exit unloads the library everywhere";
  EXPECT_EQ(FindWindowA("TfrmTray", "Sentrel"), nullptr);
}

// An installer or the user may ask for the end while the program is still loading the library
// everywhere: the request is kept, and the program ends as Exit does once that is done.
TEST_F(SentrelProgram, ExitAskedForWhileStartingEndsTheProgramOnceStarted) {
  SetShowPopup(nullptr);
  SentrelProcess sentrel("early", true);
  HWND tray = StartUntilLoadedHere(sentrel);
  ASSERT_NE(tray, nullptr);
  // The library reaches this process while the program still loads it into the others and shows its icon.
  SendMessageTimeoutA(tray, WM_USER + 9, 0, 0, SMTO_BLOCK, 15000, nullptr);
  EXPECT_EQ(sentrel.WaitForExit(15000), 0u);
  EXPECT_EQ(ReadShowPopup(), "0") << "the setting is saved";
  EXPECT_TRUE(WaitFor([] { return !LibraryLoadedHere(); }, 15000)) << "the library is unloaded";
}

TEST_F(SentrelProgram, ExitKeepsShowPopupOneAndWritesZeroForAnythingElse) {
  const struct {
    const char* before;
    const char* after;
  } cases[] = {{"1", "1"}, {"1 ", "0"}, {"yes", "0"}};
  for (const auto& c : cases) {
    SetShowPopup(c.before);
    SentrelProcess sentrel("setting", true);
    HWND tray = StartUntilLoadedHere(sentrel);
    ASSERT_NE(tray, nullptr);
    SendMessageA(tray, WM_USER + 9, 0, 0);
    EXPECT_EQ(sentrel.WaitForExit(15000), 0u);
    EXPECT_EQ(ReadShowPopup(), c.after) << "stored before: '" << c.before << "'";
    ASSERT_TRUE(WaitFor([] { return !LibraryLoadedHere(); }, 15000));
  }
  SetShowPopup(nullptr);
}

TEST_F(SentrelProgram, SessionDisconnectDropsTheQueueAndConnectCreatesItAgain) {
  SentrelProcess sentrel("session", true);
  HWND tray = StartUntilLoadedHere(sentrel);
  ASSERT_NE(tray, nullptr);
  ASSERT_TRUE(QueueServed()) << "the queue is served from the start";

  // Each code in turn, with whether the queue is served afterwards.
  const struct {
    WPARAM code;
    bool served;
  } steps[] = {{5, true}, {6, true}, {7, true}, {8, true}, {9, true}, {2, false}, {5, false}, {7, false},
               {8, false}, {9, false}, {1, true}, {1, true}, {4, false}, {3, true}, {2, false}, {3, true}};
  bool served = true;
  for (const auto& step : steps) {
    PostMessageA(tray, WM_WTSSESSION_CHANGE_MESSAGE, step.code, 0);
    if (step.served != served) {
      EXPECT_TRUE(WaitFor([&] { return QueueServed() == step.served; }, 5000)) << "after session code " << step.code;
    } else {
      Sleep(200);  // time for the tray to handle a code that must change nothing
      EXPECT_EQ(QueueServed(), step.served) << "after session code " << step.code;
    }
    served = step.served;
  }
  SendMessageA(tray, WM_USER + 9, 0, 0);
  EXPECT_EQ(sentrel.WaitForExit(15000), 0u);
  EXPECT_TRUE(WaitFor([] { return !LibraryLoadedHere(); }, 15000));
}

TEST_F(SentrelProgram, MissingLibraryShowsErrorInjectDllAndEndsWithoutStartingProcsift) {
  SentrelProcess sentrel("missing", false);
  ASSERT_TRUE(sentrel.Start());
  MessageBoxCloser closer(sentrel.ProcessId());
  ASSERT_TRUE(closer.Wait(20000));
  EXPECT_EQ(closer.text, "Error Inject DLL!");
  EXPECT_EQ(closer.caption, "Sentrel");
  EXPECT_EQ(sentrel.WaitForExit(15000), 0u) << "the program ends after OK";
  Sleep(500);
  EXPECT_FALSE(sentrel.Exists("procsift.ran"));
  EXPECT_FALSE(LibraryLoadedHere());
}
