// The services list and the service controls against test services in the prefix's own manager.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <vector>

#include "services_control.h"
#include "services_fixture.h"

using namespace bootwise;
using namespace services_fixture;

namespace {

// Fixture whose suite installs the test services; its helpers look a service up in the services
// list by the caption the list shows.
class ServiceControl : public InstalledServices {
 protected:
  // Lists every Win32 service in any state on the local manager (empty machine name) and returns
  // the first row whose caption equals the display name, or nullopt. A failed enumeration is
  // recorded but the search still runs over what was collected.
  static std::optional<ServiceRow> RowOf(const TestService& service) {
    std::vector<ServiceRow> rows;
    EXPECT_TRUE(EnumerateServiceRows("", SERVICE_WIN32, SERVICE_STATE_ALL,
                                     [&rows](ServiceRow&& row) { rows.push_back(std::move(row)); }));
    for (ServiceRow& row : rows)
      if (row.caption == service.displayName) return row;
    return std::nullopt;
  }
  static std::string StatusCell(const TestService& service) {
    std::optional<ServiceRow> row = RowOf(service);
    // Rows that could not be queried or opened carry fewer sub items, so the status cell is read
    // only from a full row; otherwise a marker text makes the comparison fail readably instead of
    // indexing past the end.
    return row && IsFullRow(*row) ? row->subItems[CellStatus] : "(no full row)";
  }
};

TEST_F(ServiceControl, ListsFullRowsWithThePictureChosenByTheCopyright) {
  struct Case {
    const TestService& service;
    int image;
  };
  const Case cases[] = {
      {Plain(), ImageOtherService},               // no version resource
      {Guard(), ImageOtherService},
      {MicrosoftCopyright(), ImageMicrosoftService},
      {SmallLetters(), ImageOtherService},        // "microsoft corp" in small letters only
  };
  for (const Case& c : cases) {
    // Names the failing service in the report, since the cases share one loop.
    SCOPED_TRACE(c.service.displayName);
    std::optional<ServiceRow> row = RowOf(c.service);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->image, c.image);
    EXPECT_EQ(row->subItems,
              (std::vector<std::string>{c.service.commandLine, "Stopped", "Manual", c.service.keyName}));
  }
  EXPECT_EQ(LookupServiceKeyName("", "Bootwise Test Service"), "BootwiseTestSvc");
  // An unknown display name yields an empty key name rather than a failure.
  EXPECT_EQ(LookupServiceKeyName("", "No Such Service Anywhere"), "");
}

TEST_F(ServiceControl, StartAndStopWaitForTheTargetStateAndReportRefusals) {
  const char* key = Plain().keyName;
  EXPECT_TRUE(StartServiceAndWait("", key));
  EXPECT_EQ(QueryStatus(key).dwCurrentState, SERVICE_RUNNING);
  EXPECT_EQ(StatusCell(Plain()), "Running");
  // The manager refuses a start of a running service and returns no status, so the call reports
  // failure.
  EXPECT_FALSE(StartServiceAndWait("", key)) << "a running service refuses a start and gives no status";

  EXPECT_TRUE(StopServiceAndWait("", key));
  EXPECT_EQ(QueryStatus(key).dwCurrentState, SERVICE_STOPPED);
  // Stopping an already stopped service still succeeds, because the refusal carries a stopped
  // status, which is the target state.
  EXPECT_TRUE(StopServiceAndWait("", key)) << "the refusal of a stopped service carries the stopped status";

  // Both controls share one signature, so they can be looped over; a key that does not exist fails
  // each of them, as does a start-type change.
  for (auto control : {StartServiceAndWait, StopServiceAndWait}) EXPECT_FALSE(control("", "NoSuchService"));
  EXPECT_FALSE(ChangeServiceStartType("", "NoSuchService", SERVICE_AUTO_START));
}

TEST_F(ServiceControl, PausedServiceShowsPausedAndRefusesAStart) {
  const char* key = Plain().keyName;
  ASSERT_TRUE(StartServiceAndWait("", key));
  // The pause is sent straight to the manager, so the list sees a state it did not cause.
  ASSERT_TRUE(Control(key, SERVICE_CONTROL_PAUSE));
  ASSERT_TRUE(ReachesState(key, SERVICE_PAUSED));
  std::optional<ServiceRow> row = RowOf(Plain());
  ASSERT_TRUE(row);
  EXPECT_EQ(row->subItems[CellStatus], "Paused");
  // A paused row offers start, but the manager refuses it and the service stays paused; stop still
  // works from paused.
  EXPECT_TRUE(ServiceButtonsFor(true, &*row).start);
  EXPECT_FALSE(StartServiceAndWait("", key));
  EXPECT_EQ(QueryStatus(key).dwCurrentState, SERVICE_PAUSED);
  EXPECT_TRUE(StopServiceAndWait("", key));
}

TEST_F(ServiceControl, StartThatFailsEndsTheWaitWithoutUsingTheWholeLimit) {
  const ULONGLONG started = GetTickCount64();
  EXPECT_FALSE(StartServiceAndWait("", FailingStart().keyName));
  // The failing service reports stopped after about 200 ms without moving its check point, so the
  // wait must end on that report and not run out the limit.
  EXPECT_LT(GetTickCount64() - started, ServiceWaitLimitMs / 2);
  EXPECT_EQ(QueryStatus(FailingStart().keyName).dwCurrentState, SERVICE_STOPPED);
}

TEST_F(ServiceControl, StartTypeChangesReachTheRegistryAndDisabledRefusesStarts) {
  const char* key = Plain().keyName;
  // The last start type is demand start, which leaves the service manual again for the other
  // tests.
  for (DWORD startType : {SERVICE_AUTO_START, SERVICE_DISABLED, SERVICE_DEMAND_START}) {
    EXPECT_TRUE(ChangeServiceStartType("", key, startType));
    EXPECT_EQ(StoredStartType(key), startType);
    std::optional<ServiceRow> row = RowOf(Plain());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->subItems[CellStartupType], StartTypeText(startType));
    if (startType == SERVICE_DISABLED) {
      EXPECT_FALSE(StartServiceAndWait("", key));
    }
  }
}

}  // namespace
