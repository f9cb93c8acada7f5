// The services tab in a window of its own: the list fill, selection, the buttons and the start-type menu,
// against test services in the prefix's own manager.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include "application.h"
#include "services_fixture.h"
#include "services_tab.h"

using namespace bootwise;
using namespace services_fixture;

namespace {

// A standalone form with the controls the tab needs. Members are built in declaration order, so
// the form exists before its controls and the tab, which takes references to all of them, comes
// last.
struct TabWindow {
  winui::Form form{"TestServicesTab", "Services", 640, 300};
  winui::ListView list{form, 8, 8, 600, 180};
  winui::Button restart{form, "&Restart", 8, 200, 100, 26};
  winui::Button stop{form, "S&top", 112, 200, 100, 26};
  winui::Button start{form, "&Start", 216, 200, 100, 26};
  winui::Button change{form, "&Change Startup Mode", 320, 200, 160, 26};
  winui::PopupMenu menu;
  ServicesTab tab{form, list, restart, stop, start, change, menu};

  TabWindow() {
    // Columns give sub item 1 the path, 2 the status and 3 the startup type, as the tests read
    // them.
    for (const char* column : {"Name", "Path", "Status", "StartupType"}) list.AddColumn(column, 120);
    // Sorted ascending, so row indexes follow captions; tests find rows by text rather than by
    // position.
    SetWindowLongPtrA(list.Handle(), GWL_STYLE, GetWindowLongPtrA(list.Handle(), GWL_STYLE) | LVS_SORTASCENDING);
    // Each menu item's name and caption are the same; ClickMenu finds items by these names.
    for (const char* item : {"mnuAutomatic", "mnuManual", "mnuDisabled"}) menu.Add(item, item);
    // Disabled buttons are the state with nothing selected, which the tests check before
    // selecting.
    for (winui::Button* button : {&restart, &stop, &start, &change}) button->SetEnabled(false);
    BindServicesTab(tab);
    // Whether the fill succeeded; tests assert it before reading rows.
    filled = FillServiceListView("", SERVICE_WIN32, SERVICE_STATE_ALL, list);
  }

  // Linear search of captions; -1 when the service is not listed.
  int Row(const char* caption) const {
    for (int i = 0; i < list.Count(); ++i)
      if (list.ItemText(i) == caption) return i;
    return -1;
  }
  // Start, stop, restart, change startup mode.
  std::string Buttons() const {
    std::string states;
    // One character per button in start, stop, restart, change order; "0111" means stop, restart
    // and change are enabled.
    for (const winui::Button* button : {&start, &stop, &restart, &change}) states += button->Enabled() ? '1' : '0';
    return states;
  }
  // The name must be one added in the constructor; the found item is not checked.
  void ClickMenu(const char* name) { menu.Find(name)->Click(); }

  bool filled = false;
};

class ServicesTabTest : public InstalledServices {
 protected:
  // Hides the base suite setup, so it is called explicitly to install the services before the
  // application is initialized once for all suites.
  static void SetUpTestSuite() {
    InstalledServices::SetUpTestSuite();
    if (!winui::App().Initialized()) winui::App().Initialize();
  }
  // A fresh window per test, so the list is filled from the current service states.
  void SetUp() override { window_ = std::make_unique<TabWindow>(); }
  void TearDown() override {
    // Stops the service before the window goes, so the next test finds it stopped; an already
    // stopped service refuses the control and is left alone.
    StopServiceIfRunning(Plain().keyName);
    window_.reset();
  }
  static void StopServiceIfRunning(const char* key) {
    if (Control(key, SERVICE_CONTROL_STOP)) ReachesState(key, SERVICE_STOPPED);
  }
  std::unique_ptr<TabWindow> window_;
};

TEST_F(ServicesTabTest, ButtonsFollowTheRowThroughStartStartTypeAndStop) {
  TabWindow& w = *window_;
  ASSERT_TRUE(w.filled);
  const int row = w.Row(Plain().displayName);
  ASSERT_GE(row, 0);
  EXPECT_EQ(w.list.ItemText(row, 1), Plain().commandLine);
  // Nothing is selected right after the fill.
  EXPECT_EQ(w.Buttons(), "0000") << "nothing selected";

  w.list.Select(row);
  // A stopped manual row: start and change.
  EXPECT_EQ(w.Buttons(), "1001");
  w.start.Click();
  EXPECT_EQ(w.list.ItemText(row, 2), "Running");
  EXPECT_EQ(QueryStatus(Plain().keyName).dwCurrentState, SERVICE_RUNNING);
  EXPECT_EQ(w.Buttons(), "0111");
  // The list is usable again once the start has finished.
  EXPECT_TRUE(w.list.Enabled());

  // Restart ends with the service running and the cell still "Running".
  w.restart.Click();
  EXPECT_EQ(w.list.ItemText(row, 2), "Running");
  EXPECT_EQ(QueryStatus(Plain().keyName).dwCurrentState, SERVICE_RUNNING);

  // Disabled while running: the service keeps running, only the start type may change.
  w.ClickMenu("mnuDisabled");
  EXPECT_EQ(w.list.ItemText(row, 3), "Disabled");
  EXPECT_EQ(w.list.ItemText(row, 2), "Running");
  EXPECT_EQ(StoredStartType(Plain().keyName), static_cast<DWORD>(SERVICE_DISABLED));
  EXPECT_EQ(QueryStatus(Plain().keyName).dwCurrentState, SERVICE_RUNNING);
  // A disabled but running row allows only the start-type change.
  EXPECT_EQ(w.Buttons(), "0001");

  w.ClickMenu("mnuAutomatic");
  EXPECT_EQ(w.list.ItemText(row, 3), "Automatic");
  EXPECT_EQ(StoredStartType(Plain().keyName), static_cast<DWORD>(SERVICE_AUTO_START));
  w.ClickMenu("mnuManual");
  EXPECT_EQ(w.list.ItemText(row, 3), "Manual");
  // Back to manual while running: stop, restart and change again.
  EXPECT_EQ(w.Buttons(), "0111");

  w.stop.Click();
  EXPECT_EQ(w.list.ItemText(row, 2), "Stopped");
  EXPECT_EQ(QueryStatus(Plain().keyName).dwCurrentState, SERVICE_STOPPED);
  // Stopped again: start and change, as at the beginning.
  EXPECT_EQ(w.Buttons(), "1001");
}

TEST_F(ServicesTabTest, FailedStartPutsThePreviousTextBack) {
  TabWindow& w = *window_;
  const int row = w.Row(FailingStart().displayName);
  ASSERT_GE(row, 0);
  w.list.Select(row);
  w.start.Click();
  // The failed start leaves the cell with the text it had before the click and the buttons of a
  // stopped row.
  EXPECT_EQ(w.list.ItemText(row, 2), "Stopped");
  EXPECT_EQ(w.Buttons(), "1001");
}

// The guard service's row enables nothing, and clicks delivered straight to the handlers still
// leave it stopped and manual, both in the manager and in the list.
TEST_F(ServicesTabTest, GuardServiceRowAllowsNoControlAtAll) {
  TabWindow& w = *window_;
  const int row = w.Row("Sentrel");
  ASSERT_GE(row, 0);
  w.list.Select(row);
  EXPECT_EQ(w.Buttons(), "0000");
  // Even a click that reaches the handlers changes nothing.
  for (winui::Button* button : {&w.start, &w.restart}) button->Click();
  for (const char* item : {"mnuAutomatic", "mnuDisabled"}) w.ClickMenu(item);
  EXPECT_EQ(QueryStatus(Guard().keyName).dwCurrentState, SERVICE_STOPPED);
  EXPECT_EQ(StoredStartType(Guard().keyName), static_cast<DWORD>(SERVICE_DEMAND_START));
  EXPECT_EQ(w.list.ItemText(row, 2), "Stopped");
  EXPECT_EQ(w.list.ItemText(row, 3), "Manual");
  EXPECT_EQ(w.Buttons(), "0000");
}

}  // namespace
