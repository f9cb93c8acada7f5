// The tray window: never seen on screen, it carries the notification-area icon and its menu, loads
// the hook library into all processes at start and unloads it at exit, serves the message queue and
// answers the window messages of tray_messages.h.
#pragma once
#include <windows.h>

#include <string>

#include "form.h"
#include "graphics.h"
#include "image_list.h"
#include "menu.h"
#include "tray_icon.h"

class TfrmTray : public winui::Form {
 public:
  TfrmTray();
  ~TfrmTray() override;

  // The start-up of the window, run by the program start right after creating it.
  void FormCreate();
  // The tray window's window procedure, installed first thing in FormCreate.
  LRESULT TrapMSG(UINT msg, WPARAM wParam, LPARAM lParam);
  // The application-wide message handler: opens and closes the queue as sessions connect and disconnect.
  void AppMSG(MSG& msg, bool& handled);
  // Frees the list window if there is one and shows a freshly loaded one.
  void ShowKeyloggerList();
  // Runs the exit steps and ends the program.
  void ExitApplication();
  // What every end of the program does, however it ends (Exit, 1033, a close, WM_QUIT, the end of the
  // session): writes the setting, cancels the session notifications and unloads the hook library.
  // Runs once, and only after the library was loaded.
  void RunExitSteps();

  // Pictures (32x32) of the tray for an allowed and a denied program, of a program file's icon and of
  // a program file that has none.
  winui::Icon ImageEN, ImageDIS, imgBuf, ImageDLL;
  // The menu pictures, shared with the list window's action menu.
  winui::ImageList ImageList1{16, 16};
  winui::PopupMenu PopupMenuMain;
  winui::MenuItem& mnuKeyboardHookers;
  winui::MenuItem& mnuCheckMemory;
  winui::MenuItem& mnuWindowsBootwise;
  winui::MenuItem& mnuPopup;
  winui::MenuItem& mnuAbout;
  winui::MenuItem& mnuExit;
  winui::TrayIcon CoolTrayIcon1;  // its Tag holds the blink phase, 0 or 1

 private:
  void mnuAboutClick();
  void mnuBootwiseClick();
  void mnuCheckMemoryClick();
  void NotifyStep(bool disabled);
  // Starts a program of the application's own folder through the shell.
  static void StartOwnProgram(HWND owner, const char* fileName);

 protected:
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  winui::Icon applicationIcon_;
  bool SessionNotifyRegistered = false;
  bool libraryLoaded_ = false;
  bool exitStepsDone_ = false;
  bool starting_ = false;   // FormCreate runs
  bool exitAsked_ = false;  // an end asked for while starting, carried out once the start-up is over
};
