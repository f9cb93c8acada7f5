// The services tab: the main window lays out its controls; the services part fills the list and drives
// the buttons and the start-type menu. The main window calls BindServicesTab once when it is created and
// then, on the NT line, FillServiceListView.
#pragma once
#include <windows.h>

#include <string>

#include "controls.h"
#include "form.h"
#include "list_view.h"
#include "menu.h"

namespace bootwise {

struct ServicesTab {
  winui::Form& window;
  // Columns "Name", "Path", "Status", "StartupType"; rows kept sorted by caption; the main window's
  // pictures (3: service, 6: non-Microsoft service).
  winui::ListView& list;
  winui::Button& restart;  // the four are disabled when the window opens
  winui::Button& stop;     // the window's cancel button: Esc clicks it while it is enabled and shown
  winui::Button& start;
  winui::Button& changeStartupMode;
  // Items named "mnuAutomatic", "mnuManual" and "mnuDisabled", without click handlers of their own.
  winui::PopupMenu& startupTypeMenu;
};

// Binds the list's double click and selection, the four buttons and the menu's items.
void BindServicesTab(ServicesTab& tab);

// Adds one row per service of the machine ("" for this computer) to the list, without emptying it first.
// False only when the service control manager cannot be opened (no row is added).
bool FillServiceListView(const std::string& machine, DWORD serviceType, DWORD serviceState, winui::ListView& list);

}  // namespace bootwise
