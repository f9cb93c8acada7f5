// Bootwise.exe: one window per desktop. A second start brings the running window forward and ends.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "application.h"
#include "guard.h"
#include "main_window.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (HWND running = FindWindowA(bootwise::kMainWindowClass, bootwise::kMainWindowCaption)) {
    ShowWindow(running, SW_SHOW);
    SetWindowPos(running, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return 0;
  }
  // Shell links are read through COM on this, the only thread.
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  winui::Guarded([] {
    winui::App().Initialize();
    winui::App().SetTitle("Bootwise");
    bootwise::TfrmMain mainWindow;
    mainWindow.SetText(bootwise::kMainWindowCaption);
    winui::App().Run();
  });
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}
