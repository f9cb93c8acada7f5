// The windows of the tray application that live for the whole run or are held by the tray window.
#pragma once

class TfrmTray;
class TfrmPopup;
class TfrmList;
class TAboutBox;

extern TfrmTray* frmTray;    // the tray window, the application's main form
extern TfrmPopup* frmPopup;  // the notification window, created at start and kept to the end
extern TfrmList* frmList;    // the list window, null until first shown
extern TAboutBox* AboutBox;  // the about box while it is open
