// The tray window's identity and window messages, relied on by a second start of the program and by
// the notification window. Senders use SendMessageA with wParam 0 and lParam 0.
#pragma once
#include <windows.h>

inline constexpr char TrayWindowClass[] = "TfrmTray";
inline constexpr char TrayWindowCaption[] = "Sentrel";

inline constexpr UINT WM_NOTIFY_DISABLED = WM_USER + 1;  // one blink step for a denied program
inline constexpr UINT WM_NOTIFY_ENABLED = WM_USER + 2;   // one blink step for an allowed program
inline constexpr UINT WM_NOTIFY_DONE = WM_USER + 3;      // the notice is over: the application icon again
inline constexpr UINT WM_CLOSE_PROGRAM = WM_USER + 9;    // ends the program as its Exit command does
