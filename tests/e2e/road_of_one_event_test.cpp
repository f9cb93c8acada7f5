// The road of one event on Wine's desktop, with the guard service and the tray application running: a
// program asks for a low-level keyboard hook and is recorded; the user opens the list window from the
// tray menu, denies the program, which then gets a made-up handle and no hook, and forgets it, after
// which it is recorded afresh. Screenshots of the tray menu and of the list window after the denial go
// to screenshots/gui_e2e_*.png.
#include <cstdio>
#include <string>

#include "e2e_fixture.h"
#include "message_box.h"
#include "png_file.h"

namespace e2e {
namespace {

// The keylogger stand-in in its 64-bit build, or in its 32-bit build (bin/x86), which the 64-bit
// installation guards the same way.
class E2eRoadOfOneEvent : public ProductTest, public testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    if (GetParam() == 32 && !Runs32BitPrograms()) {
      GTEST_SKIP() << "32-bit programs do not run on this system: not tested";
    }
    ProductTest::SetUp();
  }
  static std::string KeyloggerBuild() { return GetParam() == 32 ? "x86\\e2e_keylogger.exe" : "e2e_keylogger.exe"; }
  static std::string ToolsFolder() { return GetParam() == 32 ? "C:\\Tools32" : "C:\\Tools"; }
};

constexpr UINT TrayIconCallback = WM_APP + 0x310;  // what the shell sends the icon's window
constexpr char RestartMessage[] =
    "If you ENABLE/DISABLE SetWindowsHook(Ex)(A/W). You must be restart that application to apply the effect.";

struct KeyloggerRun {
  int guarded = -1, saw = -1, unhooked = -1;
  unsigned long long handle = 0;
  std::string output;
};

KeyloggerRun RunKeylogger(const std::string& path) {
  KeyloggerRun run;
  run.output = RunToEnd(CommandLine(path, "15000")).output;
  sscanf(run.output.c_str(), "guardlet=%d handle=%llu saw=%d unhooked=%d", &run.guarded, &run.handle, &run.saw,
         &run.unhooked);
  return run;
}

struct WindowSearch {
  DWORD pid;
  const char* className;
  HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  char name[64] = {};
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  GetClassNameA(window, name, sizeof name);
  if (owner != search->pid || lstrcmpiA(name, search->className) != 0 || !IsWindowVisible(window)) return TRUE;
  search->found = window;
  return FALSE;
}

// A visible top-level window of that process and class.
HWND FindWindowOf(DWORD pid, const char* className) {
  WindowSearch search{pid, className, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND ChildOfClass(HWND parent, const char* className, const char* text = nullptr) {
  return FindWindowExA(parent, nullptr, className, text);
}

std::string TextOf(HWND window) {
  char text[512] = {};
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 5000, nullptr);
  return text;
}

// Waits for the tray application's popup menu and picks an item by its underlined letter.
bool PickFromMenu(DWORD trayPid, char letter, const char* screenshot = nullptr) {
  HWND menu = nullptr;
  if (!WaitFor([&] { return (menu = FindWindowOf(trayPid, "#32768")) != nullptr; }, 10000)) return false;
  Sleep(500);  // drawn
  if (screenshot) {
    CreateDirectoryA("..\\screenshots", nullptr);
    EXPECT_TRUE(png_file::CaptureScreen(std::string("..\\screenshots\\") + screenshot));
  }
  PostMessageA(menu, WM_CHAR, static_cast<WPARAM>(letter), 0);
  return WaitFor([&] { return !IsWindowVisible(menu); }, 10000);
}

std::string StatusOf(const std::string& record) { return record.substr(record.rfind(':') + 1); }

TEST_P(E2eRoadOfOneEvent, RecordedShownDisabledRefusedForgottenAndRecordedAgain) {
  const std::string keylogger = CopyProgram(KeyloggerBuild(), ToolsFolder());
  const std::string key = Lower(keylogger);
  ASSERT_TRUE(service::Start());
  ASSERT_TRUE(tray::Start());
  const DWORD trayPid = tray::ProcessId();
  ASSERT_TRUE(WaitFor([&] { return Holds(trayPid, LibraryFile); }, 15000));

  // First run: allowed and recorded.
  const KeyloggerRun first = RunKeylogger(keylogger);
  EXPECT_EQ(first.guarded, 1) << first.output;
  EXPECT_GT(first.handle, 10000u) << first.output;
  EXPECT_EQ(first.saw, 1) << "a real hook sees the key: " << first.output;
  EXPECT_EQ(first.unhooked, 1) << first.output;
  const auto recorded = ReadBytes(ListKey, key);
  ASSERT_TRUE(recorded) << "no record under " << key;
  EXPECT_TRUE(WellFormedRecord(*recorded));
  const std::string record = recorded->c_str();
  EXPECT_EQ(record.substr(0, 5), "A:LL:");
  EXPECT_EQ(StatusOf(record), "ENABLE");

  // The list window, from the tray menu's first item, shows the program selected.
  HWND icon = FindWindowOf(trayPid, "WinuiTrayIcon");
  if (!icon) icon = FindWindowA("WinuiTrayIcon", nullptr);
  ASSERT_NE(icon, nullptr);
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 60, GetSystemMetrics(SM_CYSCREEN) - 30);
  PostMessageA(icon, TrayIconCallback, 1, WM_RBUTTONUP);
  ASSERT_TRUE(PickFromMenu(trayPid, 'k', "gui_e2e_tray_menu.png")) << "the tray menu";
  HWND list = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (list = FindWindowOf(trayPid, "TfrmList")) != nullptr; }, 10000));
  HWND rows = ChildOfClass(list, "SysListView32");
  HWND path = ChildOfClass(list, "Edit");
  HWND action = ChildOfClass(list, "Button", "&Action");
  ASSERT_TRUE(rows && path && action);
  for (int i = 0; i < 20 && TextOf(path) != key; ++i) {
    PostMessageA(rows, WM_KEYDOWN, VK_DOWN, 0);
    WaitFor([&] { return TextOf(path) == key; }, 500);
  }
  ASSERT_EQ(TextOf(path), key) << "the program's row";

  // Disable, from the Action menu; the list window then tells the user to restart the program.
  {
    MessageBoxCloser closer(trayPid);
    PostMessageA(action, BM_CLICK, 0, 0);
    ASSERT_TRUE(PickFromMenu(trayPid, 'd'));
    ASSERT_TRUE(closer.Wait(10000));
    EXPECT_EQ(closer.text, RestartMessage);
  }
  EXPECT_EQ(std::string(ReadBytes(ListKey, key).value_or("").c_str()),
            record.substr(0, record.rfind(':') + 1) + "DISABLE");
  Sleep(800);  // the list window is drawn again once the box is gone
  EXPECT_TRUE(png_file::CaptureScreen("..\\screenshots\\gui_e2e_list_after_disable.png"));

  // Denied: a made-up handle and no hook; the record stays.
  const KeyloggerRun denied = RunKeylogger(keylogger);
  EXPECT_EQ(denied.guarded, 1) << denied.output;
  EXPECT_GE(denied.handle, 1u) << denied.output;
  EXPECT_LE(denied.handle, 10000u) << denied.output;
  EXPECT_EQ(denied.saw, 0) << "no hook exists: " << denied.output;
  EXPECT_EQ(denied.unhooked, 0) << denied.output;
  EXPECT_EQ(StatusOf(ReadBytes(ListKey, key).value_or("").c_str()), "DISABLE");

  // Forget removes the value; the next run is recorded again, as allowed.
  PostMessageA(action, BM_CLICK, 0, 0);
  ASSERT_TRUE(PickFromMenu(trayPid, 'f'));
  EXPECT_TRUE(WaitFor([&] { return !ReadBytes(ListKey, key); }, 5000)) << "forgotten";
  const KeyloggerRun again = RunKeylogger(keylogger);
  EXPECT_GT(again.handle, 10000u) << again.output;
  EXPECT_EQ(again.saw, 1) << again.output;
  const auto recordedAgain = ReadBytes(ListKey, key);
  ASSERT_TRUE(recordedAgain);
  EXPECT_TRUE(WellFormedRecord(*recordedAgain));
  EXPECT_EQ(StatusOf(recordedAgain->c_str()), "ENABLE");

  PostMessageA(list, WM_CLOSE, 0, 0);
  ASSERT_TRUE(tray::Exit());
  ASSERT_TRUE(service::Stop());
}

INSTANTIATE_TEST_SUITE_P(Bits, E2eRoadOfOneEvent, testing::Values(64, 32),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "Bit"; });

}  // namespace
}  // namespace e2e
