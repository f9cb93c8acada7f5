// The notification-area icon: picture, hint, popup menu on right click, double click, balloon tips,
// and re-adding itself when the shell restarts.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>

#include "graphics.h"

namespace winui {

class PopupMenu;

class TrayIcon {
 public:
  // Every call to the shell goes through here; tests put a recorder in its place.
  using ShellCall = BOOL (*)(DWORD message, NOTIFYICONDATAA* data);
  static void SetShellCall(ShellCall call);

  enum class BalloonIcon : DWORD { None = NIIF_NONE, Info = NIIF_INFO, Warning = NIIF_WARNING, Error = NIIF_ERROR };

  TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;
  ~TrayIcon();  // removes the icon

  // Keeps a copy of the picture and shows it at once.
  void SetIcon(const Icon& icon);
  const Icon& CurrentIcon() const { return icon_; }
  void SetHint(const std::string& hint);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

  // Replaces any balloon shown; the title is cut to 63 characters and the text to 255.
  void ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon, int timeoutSeconds);
  // Restores the application and shows its main form in front.
  void RestoreMainForm();

  PopupMenu* Menu = nullptr;  // shown on a right click
  std::function<void()> OnDblClick;
  std::function<void()> OnClick;
  long long Tag = 0;

  HWND Handle() const { return window_; }  // the hidden window that receives the icon's messages
  static constexpr UINT CallbackMessage = WM_APP + 0x310;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  NOTIFYICONDATAA Data(UINT flags) const;
  void Update(DWORD message);

  HWND window_ = nullptr;
  Icon icon_;
  std::string hint_;
  bool visible_ = false;
  bool added_ = false;
};

}  // namespace winui
