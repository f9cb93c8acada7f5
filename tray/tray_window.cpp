#include "tray_window.h"

#include <shellapi.h>
#include <wtsapi32.h>

#include <cstring>
#include <memory>

#include "about_box.h"
#include "application.h"
#include "common.h"
#include "forms.h"
#include "injection.h"
#include "ipc_callback.h"
#include "ipcqueue.h"
#include "list_window.h"
#include "pictures.h"
#include "popup_window.h"
#include "tray_messages.h"

TfrmTray* frmTray = nullptr;
TfrmPopup* frmPopup = nullptr;
TfrmList* frmList = nullptr;
TAboutBox* AboutBox = nullptr;

namespace {

constexpr char kLibraryFile[] = "Guardlet.dll";
constexpr int kBalloonSeconds = 10;

HWND OwnerWindow() {
  if (!winui::App().Initialized()) winui::App().Initialize();
  return winui::App().Handle();
}

}  // namespace

HWND UserWindowOwner() { return frmTray ? frmTray->Handle() : OwnerWindow(); }

TfrmTray::TfrmTray()
    // Owned by the hidden application window: the tray window shows no task-bar button even while
    // the loop keeps it visible.
    : Form(TrayWindowClass, TrayWindowCaption, 200, 100, WS_OVERLAPPEDWINDOW, WS_EX_TOOLWINDOW, OwnerWindow()),
      mnuKeyboardHookers(PopupMenuMain.Add("mnuKeyboardHookers", "&Keylogger List", PictureKeyloggerList,
                                           [this] { ShowKeyloggerList(); })),
      mnuCheckMemory(PopupMenuMain.Add("mnuCheckMemory", "Check &Memory", PictureCheckMemory,
                                       [this] { mnuCheckMemoryClick(); })),
      mnuWindowsBootwise(
          PopupMenuMain.Add("mnuWindowsBootwise", "&Bootwise", PictureBootwise, [this] { mnuBootwiseClick(); })),
      mnuPopup(PopupMenuMain.Add("mnuPopup", "&Show Popup")),
      // The separator S1 goes between the hidden Show Popup item and About.
      mnuAbout((PopupMenuMain.Add("S1", "-"),
                PopupMenuMain.Add("mnuAbout", "&About", PictureAbout, [this] { mnuAboutClick(); }))),
      mnuExit(PopupMenuMain.Add("mnuExit", "E&xit", -1, [this] { ExitApplication(); })) {
  ImageEN = winui::Icon::FromResource(IconEnabled, 32);
  ImageDIS = winui::Icon::FromResource(IconDisabled, 32);
  ImageDLL = winui::Icon::FromResource(IconModule, 32);
  applicationIcon_ = winui::Icon::FromResource(IconApplication, GetSystemMetrics(SM_CXSMICON));
  for (int i = 0; i < MenuPictureCount; ++i)
    ImageList1.AddIcon(winui::Icon::FromResource(MenuPictureFirst + i, 16).Handle());
  PopupMenuMain.SetImages(&ImageList1);
  mnuKeyboardHookers.SetDefault(true);
  mnuPopup.SetVisible(false);
  CoolTrayIcon1.Menu = &PopupMenuMain;
  CoolTrayIcon1.SetHint(TrayWindowCaption);
  CoolTrayIcon1.OnDblClick = [this] { ShowKeyloggerList(); };
  // The application's task-bar window stays hidden, so the program has no task-bar button.
  OnActivate = [] { ShowWindow(winui::App().Handle(), SW_HIDE); };
}

TfrmTray::~TfrmTray() {
  winui::App().OnMessage = nullptr;
  SetWindowProc(nullptr);
}

void TfrmTray::FormCreate() {
  // The start-up's calls to other processes (the shell's tray among them) let sent messages through: an
  // end asked for meanwhile is kept and carried out once the start-up is over, however it ends, so
  // that it finds the setting read and the library loaded.
  struct StartUp {
    TfrmTray& tray;
    explicit StartUp(TfrmTray& t) : tray(t) { tray.starting_ = true; }
    ~StartUp() {
      tray.starting_ = false;
      if (tray.exitAsked_) PostMessageA(tray.Handle(), WM_CLOSE_PROGRAM, 0, 0);
    }
  } startUp(*this);
  SetWindowProc([this](UINT msg, WPARAM wParam, LPARAM lParam) { return TrapMSG(msg, wParam, lParam); });
  SetLeft(-5000);
  ShowWindowAsync(Handle(), SW_HIDE);
  SessionNotifyRegistered = RegisterSessionNotification(Handle(), NOTIFY_FOR_THIS_SESSION);
  ipcqueue::OpenIpcQueue(QueueName, IpcCallback);
  if (!injection::InjectLibrary(injection::INJECT_OWNER_ALL, kLibraryFile, injection::INJECT_TIMEOUT_MS)) {
    winui::App().ShowMessage("Error Inject DLL!");
    winui::App().Terminate();
    return;
  }
  libraryLoaded_ = true;
  CoolTrayIcon1.SetIcon(applicationIcon_);
  CoolTrayIcon1.SetVisible(true);
  mnuPopup.SetChecked(ReadSetting(ShowPopup) == "1");
  winui::App().OnMessage = [this](MSG& msg, bool& handled) { AppMSG(msg, handled); };
  if (GetVersion() & 0x80000000u) HideFromTaskList();
  mnuCheckMemory.Click();
}

LRESULT TfrmTray::TrapMSG(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_USER:
      CoolTrayIcon1.RestoreMainForm();
      return 0;
    case WM_NOTIFY_DISABLED:
    case WM_NOTIFY_ENABLED:
      NotifyStep(msg == WM_NOTIFY_DISABLED);
      return 0;
    case WM_NOTIFY_DONE:
      CoolTrayIcon1.SetIcon(applicationIcon_);
      return 0;
    case WM_CLOSE_PROGRAM:
      if (starting_) {
        exitAsked_ = true;
      } else {
        ExitApplication();
      }
      return 0;
    default:
      return DefaultWindowProc(msg, wParam, lParam);
  }
}

void TfrmTray::NotifyStep(bool disabled) {
  int phase = static_cast<int>((CoolTrayIcon1.Tag + 1) % 2);
  CoolTrayIcon1.Tag = phase;
  if (phase == 1) {
    std::string path;
    if (frmPopup) path.assign(frmPopup->MessageText, strnlen(frmPopup->MessageText, sizeof frmPopup->MessageText));
    imgBuf = GetFileIcon(path);
    CoolTrayIcon1.ShowBalloon(TrayWindowCaption, path + (disabled ? ": DISABLED" : ": ENABLED"),
                              winui::TrayIcon::BalloonIcon::Warning, kBalloonSeconds);
    CoolTrayIcon1.SetIcon(FileIconFound ? imgBuf : ImageDLL);
  } else {
    CoolTrayIcon1.SetIcon(disabled ? ImageDIS : ImageEN);
  }
}

void TfrmTray::AppMSG(MSG& msg, bool&) {
  if (msg.message != WM_WTSSESSION_CHANGE) return;
  switch (msg.wParam) {
    case WTS_CONSOLE_CONNECT:
    case WTS_REMOTE_CONNECT:
      ipcqueue::OpenIpcQueue(QueueName, IpcCallback);
      break;
    case WTS_CONSOLE_DISCONNECT:
    case WTS_REMOTE_DISCONNECT:
      ipcqueue::CloseIpcQueue(QueueName);
      break;
    default:
      break;
  }
}

void TfrmTray::ShowKeyloggerList() {
  // A list window that waits inside its own message box is only brought forward: freeing it would
  // pull the window from under that box.
  if (frmList && frmList->Busy()) {
    frmList->BringToFront();
    return;
  }
  // The old window may be inside one of its handlers (its action menu open while a question's dialog
  // lets the tray icon answer): it goes once that handler has returned.
  winui::Form::Release(frmList);
  frmList = nullptr;
  frmList = new TfrmList;
  frmList->Show();
  frmList->SetFocus();
}

void TfrmTray::mnuAboutClick() {
  std::unique_ptr<TAboutBox> box(new TAboutBox);
  AboutBox = box.get();
  mnuAbout.SetEnabled(false);
  struct Restore {
    TfrmTray* tray;
    ~Restore() {
      tray->mnuAbout.SetEnabled(true);
      AboutBox = nullptr;
    }
  } restore{this};
  box->ShowModal();
}

void TfrmTray::StartOwnProgram(HWND owner, const char* fileName) {
  ShellExecuteA(owner, "Open", (ProgramFolder() + fileName).c_str(), nullptr, nullptr, SW_SHOW);
}

void TfrmTray::mnuBootwiseClick() { StartOwnProgram(Handle(), "Bootwise.exe"); }

void TfrmTray::mnuCheckMemoryClick() { StartOwnProgram(nullptr, "Procsift.exe"); }

void TfrmTray::ExitApplication() {
  RunExitSteps();
  winui::App().Terminate();
}

void TfrmTray::RunExitSteps() {
  if (!libraryLoaded_ || exitStepsDone_) return;
  // A failed write raises before anything is undone: the program then runs on, still guarding.
  WriteSetting(ShowPopup, mnuPopup.Checked() ? "1" : "0");
  exitStepsDone_ = true;
  if (SessionNotifyRegistered) UnregisterSessionNotification(Handle());
  injection::UnInjectLibrary(injection::INJECT_OWNER_ALL, kLibraryFile, injection::INJECT_TIMEOUT_MS);
}

LRESULT TfrmTray::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The system ends the process once this returns, so the exit cannot wait for the loop to end.
  if (msg == WM_ENDSESSION && wParam) {
    ExitApplication();
    return 0;
  }
  return Form::WndProc(msg, wParam, lParam);
}
