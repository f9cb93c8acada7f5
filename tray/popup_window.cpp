/*
 * Draws and moves the notification window. Each 30 ms tick of TimerMoving slides the window left,
 * sometimes sends a blink message to the tray window, and finally hides the window. A click on the
 * icon ends the run early. The tray window is looked up by class and caption for each message, so
 * no handle to it is kept.
 */
#include "popup_window.h"

#include "pictures.h"
#include "tray_messages.h"

namespace {

constexpr COLORREF kRed = 0x0000FF, kNavy = 0x800000;

HCURSOR HandPoint() { return LoadCursorA(nullptr, IDC_HAND); }

}  // namespace

LRESULT PopupPanel::ControlProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_ERASEBKGND) return Panel::ControlProc(msg, wParam, lParam);
  auto dc = reinterpret_cast<HDC>(wParam);
  RECT r{};
  GetClientRect(handle_, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
  // Returning 1 marks the background as erased, so no default fill paints over the edge.
  return 1;
}

TfrmPopup::TfrmPopup()
    // A tool window: the notification shows no task-bar button.
    : Form("TfrmPopup", "Sentrel", PopupWidth, PopupHeight, WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST) {
  DialogKeys = false;
  SetClientSize(PopupWidth, PopupHeight);
  ImageICON.AutoSize = true;
  ImageICON.Transparent = true;
  ImageICON.SetCursor(HandPoint());
  ImageICON.SetIcon(winui::Icon::FromResource(IconApplication, 32));
  ImageICON.OnClick = [this] { ImageICONClick(); };
  lblName.SetFontStyle("", 8, true);
  lblName.SetColor(kRed);
  lblStatus.SetFontStyle("", 8, true);
  lblStatus.SetColor(kNavy);
  TimerMoving.OnTimer = [this] { TimerMovingTimer(); };
  FormCreate();
}

void TfrmPopup::FormCreate() { MakeTopmost(); }

LRESULT TfrmPopup::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The whole window shows the hand: the panel and labels ask their parent first.
  if (msg == WM_SETCURSOR && LOWORD(lParam) == HTCLIENT) {
    SetCursor(HandPoint());
    return TRUE;
  }
  return Form::WndProc(msg, wParam, lParam);
}

void TfrmPopup::ShowInactive() {
  SetWindowPos(handle_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void TfrmPopup::SendToTray(UINT msg) {
  if (HWND tray = FindWindowA(TrayWindowClass, TrayWindowCaption)) SendMessageA(tray, msg, 0, 0);
}

void TfrmPopup::TimerMovingTimer() {
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int left = Left(), width = Width();
  // The window moves 10 pixels per tick while it lies more than 5 pixels right of its resting
  // place, then snaps to it. On a screen 1024 wide, with a width of 142 the rest is 881: from 1024
  // the window steps down to 884, then jumps to 881.
  if (left > screenWidth - width + 5)
    SetLeft(left - 10);
  else if (left != screenWidth - width - 1)
    SetLeft(screenWidth - width - 1);

  // Ticks 0, 12 and so on up to 60 each send a blink step, six in a run. The status DISABLE picks
  // the disabled message.
  if (TickCount % TicksPerBlink == 0)
    SendToTray(lblStatus.Text() == "DISABLE" ? WM_NOTIFY_DISABLED : WM_NOTIFY_ENABLED);

  // After tick 66 the count passes LastTick and resets to 0 for the next run, and the tray window
  // is told the run is done.
  if (++TickCount > LastTick) {
    TickCount = 0;
    SendToTray(WM_NOTIFY_DONE);
    TimerMoving.SetEnabled(false);
    Hide();
  }
}

void TfrmPopup::ImageICONClick() {
  SendToTray(WM_USER);
  TimerMoving.SetEnabled(false);
  Hide();
}
