/*
 * Keeps one notification-area icon per TrayIcon, owned by a hidden window that receives the icon's
 * mouse messages and the shell's restart broadcast. Every shell request goes through shellCall
 * with the same window and id 1, so all requests address the same icon. visible_ records what the
 * caller wants, and added_ records whether the shell accepted the icon. The setters therefore add
 * or modify as needed, and a shell restart re-adds a visible icon.
 */
#include "tray_icon.h"

#include "application.h"
#include "error.h"
#include "guard.h"
#include "menu.h"

namespace winui {
namespace {

constexpr char kWindowClass[] = "WinuiTrayIcon";
// SetShellCall replaces this call for every tray icon at once.
TrayIcon::ShellCall shellCall = [](DWORD message, NOTIFYICONDATAA* data) { return Shell_NotifyIconA(message, data); };

UINT TaskbarCreatedMessage() {
  // Each process that registers the same name gets the same message id, which is the one the shell
  // broadcasts.
  static UINT message = RegisterWindowMessageA("TaskbarCreated");
  return message;
}

}  // namespace

void TrayIcon::SetShellCall(ShellCall call) { shellCall = call; }

TrayIcon::TrayIcon() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  // Only the first TrayIcon registers the window class.
  if (!GetClassInfoExA(instance, kWindowClass, &wc)) {
    wc = WNDCLASSEXA{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kWindowClass;
    RegisterClassExA(&wc);
  }
  // A hidden top-level window: only those hear the shell's restart broadcast.
  window_ = CreateWindowExA(WS_EX_TOOLWINDOW, kWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, this);
  if (!window_) throw Error("Cannot create the tray icon's window.");
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TrayIcon::~TrayIcon() {
  SetVisible(false);
  // With the user data cleared first, messages delivered during destruction find no icon.
  SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
}

NOTIFYICONDATAA TrayIcon::Data(UINT flags) const {
  NOTIFYICONDATAA data{};
  data.cbSize = sizeof data;
  data.hWnd = window_;
  data.uID = 1;
  data.uFlags = flags;
  data.uCallbackMessage = CallbackMessage;
  data.hIcon = icon_.Empty() ? nullptr : icon_.Handle();
  lstrcpynA(data.szTip, hint_.c_str(), sizeof data.szTip);
  return data;
}

void TrayIcon::Update(DWORD message) {
  NOTIFYICONDATAA data = Data(NIF_MESSAGE | NIF_ICON | NIF_TIP);
  BOOL done = shellCall(message, &data);
  // Only NIM_ADD changes added_; a failed modify leaves it as it was.
  if (message == NIM_ADD) added_ = done != FALSE;
}

void TrayIcon::SetIcon(const Icon& icon) {
  icon_ = icon;
  // When an earlier add failed, the icon is added again instead of modified.
  if (visible_) Update(added_ ? NIM_MODIFY : NIM_ADD);
}

void TrayIcon::SetHint(const std::string& hint) {
  hint_ = hint;
  if (visible_) Update(added_ ? NIM_MODIFY : NIM_ADD);
}

void TrayIcon::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (visible) {
    Update(NIM_ADD);
  } else if (added_) {
    NOTIFYICONDATAA data = Data(0);
    shellCall(NIM_DELETE, &data);
    added_ = false;
  }
}

void TrayIcon::ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon, int timeoutSeconds) {
  if (!visible_) return;
  NOTIFYICONDATAA data = Data(NIF_INFO);
  // The fields hold 63 and 255 characters and their NUL.
  lstrcpynA(data.szInfoTitle, title.c_str(), sizeof data.szInfoTitle);
  lstrcpynA(data.szInfo, text.c_str(), sizeof data.szInfo);
  data.dwInfoFlags = static_cast<DWORD>(icon);
  // The timeout is converted to milliseconds: 10 seconds becomes 10000.
  data.uTimeout = static_cast<UINT>(timeoutSeconds) * 1000;
  shellCall(NIM_MODIFY, &data);
}

void TrayIcon::RestoreMainForm() { App().Restore(); }

LRESULT CALLBACK TrayIcon::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* icon = reinterpret_cast<TrayIcon*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (icon && msg == CallbackMessage) {
    Guarded([&] {
      switch (LOWORD(lParam)) {
        case WM_RBUTTONUP:
          // The hidden window owns the popup, so the menu's drawing messages come back to this
          // procedure.
          if (icon->Menu) icon->Menu->PopupAtCursor(hwnd);
          break;
        case WM_LBUTTONUP:
          if (icon->OnClick) icon->OnClick();
          break;
        case WM_LBUTTONDBLCLK:
          if (icon->OnDblClick) icon->OnDblClick();
          break;
        default:
          break;
      }
    });
    return 0;
  }
  if (icon && msg == TaskbarCreatedMessage()) {
    // The shell restarted and forgot every icon.
    icon->added_ = false;
    if (icon->visible_) Guarded([&] { icon->Update(NIM_ADD); });
    return 0;
  }
  LRESULT result = 0;
  // Other messages may be menu drawing messages for the popup, and DefWindowProcA takes whatever
  // HandleMenuOwnerMessage leaves unhandled.
  if (Guarded([&] { return HandleMenuOwnerMessage(msg, wParam, lParam, result); }, false)) return result;
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace winui
