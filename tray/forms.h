// The windows of the tray application that live for the whole run or are held by the tray window.
#pragma once
#include <windows.h>

class TfrmTray;
class TfrmPopup;
class TfrmList;
class TAboutBox;

extern TfrmTray* frmTray;    // the tray window, the application's main form
extern TfrmPopup* frmPopup;  // the notification window, created at start and kept to the end
extern TfrmList* frmList;    // the list window, null until first shown
extern TAboutBox* AboutBox;  // the about box while it is open

// The owner of the windows that the user sees (list window, about box, question dialog): the tray
// window, which has no task-bar button, so that they get none of their own either; the hidden
// application window while there is no tray window.
HWND UserWindowOwner();
