// What the queue, notification window and question dialog tests share: pumping the main thread, and
// finding and answering question dialogs from a helper thread as a user would (the null display has
// no user, and the main thread sits in the dialog's modal loop).
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "application.h"

namespace question_test {

// Handles the main thread's messages until done() holds; false when timeoutMs ran out first.
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > timeoutMs) return false;
    winui::App().ProcessMessages();
    Sleep(5);
  }
  return true;
}

inline void Pump(DWORD milliseconds) {
  PumpUntil([] { return false; }, milliseconds);
}

// The path text of a question dialog (its first edit control), asked of the control itself so that it
// works across processes as well.
inline std::string DialogPath(HWND dialog) {
  char text[1024] = {};
  DWORD_PTR copied = 0;
  SendMessageTimeoutA(FindWindowExA(dialog, nullptr, "Edit", nullptr), WM_GETTEXT, sizeof text,
                      reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &copied);
  return text;
}

struct DialogSearch {
  std::string path;
  DWORD processId;
  HWND found = nullptr;
};

inline BOOL CALLBACK MatchDialog(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<DialogSearch*>(param);
  char className[32] = {};
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  GetClassNameA(hwnd, className, sizeof className);
  if (pid != search->processId || std::string(className) != "TfrmMain" || !IsWindowVisible(hwnd)) return TRUE;
  if (DialogPath(hwnd) != search->path) return TRUE;
  search->found = hwnd;
  return FALSE;
}

// Waits for a visible question dialog of a process (this one by default) that shows `path`; null
// after timeoutMs.
inline HWND WaitForDialog(const std::string& path, DWORD timeoutMs = 10000,
                          DWORD processId = GetCurrentProcessId()) {
  DialogSearch search{path, processId};
  for (DWORD waited = 0; waited < timeoutMs; waited += 20) {
    EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    Sleep(20);
  }
  return nullptr;
}

// Presses a dialog button by its caption ("&Enable", "&Disable").
inline void PressButton(HWND dialog, const char* caption) {
  PostMessageA(FindWindowExA(dialog, nullptr, "Button", caption), BM_CLICK, 0, 0);
}

// Closes a dialog as its close box does.
inline void CloseByCloseBox(HWND dialog) { PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }

inline void WriteShowPopup(const char* value) {
  if (value)
    RegSetKeyValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanne\\Settings", "ShowPopup", REG_SZ, value,
                    static_cast<DWORD>(lstrlenA(value) + 1));
  else
    RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanne\\Settings", "ShowPopup");
}

// The text colour a label paints with, as its parent answers for it.
inline COLORREF LabelTextColor(HWND label) {
  HDC dc = CreateCompatibleDC(nullptr);
  SetTextColor(dc, RGB(1, 2, 3));
  SendMessageA(GetParent(label), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label));
  COLORREF color = GetTextColor(dc);
  DeleteDC(dc);
  return color;
}

}  // namespace question_test
