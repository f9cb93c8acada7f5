// The services tab: the list fill, the four service buttons, the start-type menu and the double click.
// Everything runs on the main thread; a start or stop holds it while it waits, with the list disabled.
#include "services_tab.h"

#include <shellapi.h>

#include <deque>
#include <functional>

#include "app_helpers.h"
#include "application.h"
#include "services_control.h"
#include "services_rules.h"

namespace bootwise {
namespace {

// The rows behind the list's items (the key name has no column): each item's data points at its row
// here. Rows are never removed, and a deque keeps their addresses.
std::deque<ServiceRow>& Rows() {
  static std::deque<ServiceRow> rows;
  return rows;
}

ServiceRow* RowOf(const winui::ListView& list, int item) {
  return item < 0 ? nullptr : reinterpret_cast<ServiceRow*>(list.ItemData(item));
}

void UpdateServiceButtons(ServicesTab& tab, bool enable, const ServiceRow* row) {
  const ServiceButtons buttons = ServiceButtonsFor(enable, row);
  tab.start.SetEnabled(buttons.start);
  tab.stop.SetEnabled(buttons.stop);
  tab.restart.SetEnabled(buttons.restart);
  tab.changeStartupMode.SetEnabled(buttons.changeStartupMode);
}

void ListView2SelectItem(ServicesTab& tab) {
  const ServiceRow* row = RowOf(tab.list, tab.list.Selected());
  UpdateServiceButtons(tab, row != nullptr, row);
}

void SetCell(ServicesTab& tab, int item, ServiceRow& row, ServiceCell cell, const std::string& text) {
  row.subItems[cell] = text;
  tab.list.SetSubItem(item, static_cast<int>(cell) + 1, text);
}

// One operation on the selected row: the cell it changes shows blank while it runs and then the
// operation's text, or its old text when the operation failed. The guard service is never touched.
void RunOnSelectedRow(ServicesTab& tab, ServiceCell cell, const std::string& successText,
                      const std::function<bool(const std::string& keyName)>& operation) {
  const int item = tab.list.Selected();
  ServiceRow* row = RowOf(tab.list, item);
  if (!row || !IsFullRow(*row) || IsGuardServiceRow(*row)) return;
  UpdateServiceButtons(tab, false, row);
  const std::string previousText = row->subItems[cell];
  SetCell(tab, item, *row, cell, "");
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  tab.list.SetEnabled(false);
  UpdateWindow(tab.list.Handle());

  const bool succeeded = operation(row->subItems[CellKeyName]);

  SetCell(tab, item, *row, cell, succeeded ? successText : previousText);
  UpdateServiceButtons(tab, true, row);
  tab.list.SetEnabled(true);
  tab.list.SetFocus();
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

void cmdServiceStartClick(ServicesTab& tab) {
  RunOnSelectedRow(tab, CellStatus, "Running", [](const std::string& key) { return StartServiceAndWait("", key); });
}

void cmdServiceStopClick(ServicesTab& tab) {
  RunOnSelectedRow(tab, CellStatus, "Stopped", [](const std::string& key) { return StopServiceAndWait("", key); });
}

// The second step runs whatever the first achieved.
void cmdServiceRestartClick(ServicesTab& tab) {
  cmdServiceStopClick(tab);
  cmdServiceStartClick(tab);
}

void mnuServiceStartupTypeClick(ServicesTab& tab, const std::string& itemName) {
  DWORD startType = SERVICE_DISABLED;
  if (itemName == "mnuAutomatic")
    startType = SERVICE_AUTO_START;
  else if (itemName == "mnuManual")
    startType = SERVICE_DEMAND_START;
  RunOnSelectedRow(tab, CellStartupType, StartTypeText(startType),
                   [startType](const std::string& key) { return ChangeServiceStartType("", key, startType); });
}

// The menu opens where the mouse is, not at the button.
void cmdServiceChangeStartupModeClick(ServicesTab& tab) {
  tab.list.SetFocus();
  POINT cursor{};
  GetCursorPos(&cursor);
  tab.startupTypeMenu.Popup(cursor.x, cursor.y, tab.window.Handle());
}

// The shell's properties sheet of the selected service's program.
void ListView2DblClick(ServicesTab& tab) {
  const ServiceRow* row = RowOf(tab.list, tab.list.Selected());
  if (!row || row->subItems.empty()) return;
  const std::string file = PropertiesPath(row->subItems[CellPath]);
  if (file.empty()) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_INVOKEIDLIST;
  info.hwnd = tab.window.Handle();
  info.lpVerb = "properties";
  info.lpFile = file.c_str();
  ShellExecuteExA(&info);
  PumpDelay(500);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

}  // namespace

void BindServicesTab(ServicesTab& tab) {
  tab.list.OnSelectItem = [&tab](int, bool) { ListView2SelectItem(tab); };
  tab.list.OnDblClick = [&tab](int) { ListView2DblClick(tab); };
  tab.start.OnClick = [&tab] { cmdServiceStartClick(tab); };
  tab.stop.OnClick = [&tab] { cmdServiceStopClick(tab); };
  tab.restart.OnClick = [&tab] { cmdServiceRestartClick(tab); };
  tab.changeStartupMode.OnClick = [&tab] { cmdServiceChangeStartupModeClick(tab); };
  for (const auto& item : tab.startupTypeMenu.Items())
    item->OnClick = [&tab, name = item->Name()] { mnuServiceStartupTypeClick(tab, name); };
}

bool FillServiceListView(const std::string& machine, DWORD serviceType, DWORD serviceState, winui::ListView& list) {
  return EnumerateServiceRows(machine, serviceType, serviceState, [&list](ServiceRow&& added) {
    winui::App().ProcessMessages();
    ServiceRow& row = Rows().emplace_back(std::move(added));
    const int item = list.AddItem(row.caption, row.image, reinterpret_cast<LPARAM>(&row));
    for (size_t cell = 0; cell < row.subItems.size() && cell < CellKeyName; ++cell)
      list.SetSubItem(item, static_cast<int>(cell) + 1, row.subItems[cell]);
  });
}

}  // namespace bootwise
