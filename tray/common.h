// Small routines that several windows of the tray application share, and the application's one
// setting. Main thread only.
#pragma once
#include <windows.h>

#include <string>

#include "graphics.h"
#include "rich_edit.h"

// The settings key under HKEY_LOCAL_MACHINE; the leading backslash makes it a path from the root.
inline constexpr char SettingsKeyPath[] = "\\SOFTWARE\\Orvanne\\Settings";
// "1" shows the notification window for a notice; anything else or nothing does not.
inline constexpr char ShowPopup[] = "ShowPopup";

// The one icon object of the process: every GetFileIcon replaces what it holds. Keep a copy (assign it
// to an Icon of your own) to hold on to a picture.
extern winui::Icon FileIcon;
// True when the last GetFileIcon produced a usable icon.
extern bool FileIconFound;

// Inserts text at the caret: an empty font name, a negative colour or a size of 0 or less keep the
// current ones; the style bits (winui::StyleBold ...) are always applied.
void AddRichText(winui::RichEdit& edit, const std::string& text, const std::string& fontName, int size, long colour,
                 unsigned styles);

// Reads or writes a value of the settings key, which either call creates. A key that cannot be opened
// gives an empty text and a write that does nothing; a value of the wrong type or a failed write raises
// winui::RegistryError.
void WriteSetting(const std::string& name, const std::string& value);
std::string ReadSetting(const std::string& name);

// Takes the process off the Windows 9x task list (nothing happens where the system has no such call).
void HideFromTaskList();

// Session-change notifications for a window, through Wtsapi32 loaded by name; false where it is missing.
bool RegisterSessionNotification(HWND window, DWORD flags);
bool UnregisterSessionNotification(HWND window);

// Inverts a 3-pixel frame along the edges of another window; a second call restores it.
void InvertWindowFrame(HWND window);

// Loads the first icon of a file into FileIcon and returns FileIcon itself.
winui::Icon& GetFileIcon(const std::string& path);
winui::Icon& GetFileIcon(const std::wstring& path);
