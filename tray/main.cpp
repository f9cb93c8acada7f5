// Sentrel.exe: the tray application.
#include <windows.h>

#include <memory>

#include "application.h"
#include "forms.h"
#include "guard.h"
#include "list_window.h"
#include "popup_window.h"
#include "tray_messages.h"
#include "tray_window.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // One tray application per desktop: a second start only shows the running one.
  if (HWND running = FindWindowA("TFrmTray", TrayWindowCaption)) {
    SendMessageA(running, WM_USER, 0, 0);
    return 0;
  }
  auto& app = winui::App();
  app.Initialize();
  app.SetTitle("Sentrel");
  std::unique_ptr<TfrmTray> tray(new TfrmTray);
  frmTray = tray.get();
  // A failure inside the start-up is reported and skips its remaining steps; the program runs on.
  winui::Guarded([&] { tray->FormCreate(); });
  std::unique_ptr<TfrmPopup> popup(new TfrmPopup);
  frmPopup = popup.get();
  app.Run();
  // However the loop ended (a close or WM_QUIT from any process included), the program ends as Exit does.
  winui::Guarded([&] { tray->RunExitSteps(); });
  delete frmList;
  frmList = nullptr;
  frmPopup = nullptr;
  frmTray = nullptr;
  return 0;
}
