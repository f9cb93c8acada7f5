// The services list's rules: the files named by command lines, cell texts and the button table.
#include <gtest/gtest.h>

#include "services_rules.h"

using namespace bootwise;

namespace {

// Two cuts of one command line. Leading blanks and quotes are dropped; for the version check case
// is kept and a cut at a blank gets ".exe" appended, so "C:\\TOOLS\\AGENT.EXE /service" becomes
// "C:\\TOOLS\\AGENT.EXE.exe", while properties lower-cases it and appends nothing, giving
// "c:\\tools\\agent.exe".
TEST(ServicePaths, VersionCheckAndPropertiesCutTheProgramDifferently) {
  struct Case {
    const char* commandLine;
    const char* versionCheck;  // case kept, ".exe" after a cut at a blank
    const char* properties;    // lower case, nothing appended
  };
  // "C:\\a.exe.bak\\b.exe" shows the path ends after the first ".exe"; an unterminated quote still
  // stops there, and empty or blank input gives empty paths.
  const Case cases[] = {
      {"C:\\WINDOWS\\system32\\svchost.exe -k netsvcs", "C:\\WINDOWS\\system32\\svchost.exe",
       "c:\\windows\\system32\\svchost.exe"},
      {"\"C:\\Program Files\\Tool\\tool.exe\" -run", "C:\\Program Files\\Tool\\tool.exe",
       "c:\\program files\\tool\\tool.exe"},
      {"C:\\TOOLS\\AGENT.EXE /service", "C:\\TOOLS\\AGENT.EXE.exe", "c:\\tools\\agent.exe"},
      {"C:\\tools\\agent -service", "C:\\tools\\agent.exe", "c:\\tools\\agent"},
      {"C:\\tools\\agent", "C:\\tools\\agent", "c:\\tools\\agent"},
      {"  \t\"  C:\\Quoted\\a b.exe\"  ", "C:\\Quoted\\a b.exe", "c:\\quoted\\a b.exe"},
      {"C:\\a.exe.bak\\b.exe", "C:\\a.exe", "c:\\a.exe"},
      {"\"C:\\unterminated\\x.exe -y", "C:\\unterminated\\x.exe", "c:\\unterminated\\x.exe"},
      {"", "", ""},
      {" \t ", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    EXPECT_EQ(VersionCheckPath(c.commandLine), c.versionCheck);
    EXPECT_EQ(PropertiesPath(c.commandLine), c.properties);
  }
}

TEST(ServiceTexts, StatesStartTypesAndTheMicrosoftCopyright) {
  // Only running, paused and stopped have texts of their own; every pending state reads "Stopped",
  // and a null status reads "Unknown".
  const std::pair<DWORD, const char*> states[] = {
      {SERVICE_RUNNING, "Running"},          {SERVICE_PAUSED, "Paused"},
      {SERVICE_STOPPED, "Stopped"},          {SERVICE_START_PENDING, "Stopped"},
      {SERVICE_STOP_PENDING, "Stopped"},     {SERVICE_PAUSE_PENDING, "Stopped"},
      {SERVICE_CONTINUE_PENDING, "Stopped"},
  };
  for (const auto& [state, text] : states) {
    SERVICE_STATUS status{};
    status.dwCurrentState = state;
    EXPECT_EQ(ServiceStateText(&status), text) << state;
  }
  EXPECT_EQ(ServiceStateText(nullptr), "Unknown");

  // Boot and system start both read "Automatic", like auto start.
  const std::pair<DWORD, const char*> startTypes[] = {
      {SERVICE_DISABLED, "Disabled"},     {SERVICE_DEMAND_START, "Manual"}, {SERVICE_AUTO_START, "Automatic"},
      {SERVICE_BOOT_START, "Automatic"}, {SERVICE_SYSTEM_START, "Automatic"},
  };
  for (const auto& [startType, text] : startTypes) EXPECT_EQ(StartTypeText(startType), text) << startType;

  // The match is case-sensitive and needs "Microsoft Corp" in full: small letters or the bare name
  // fail, as does an empty string.
  EXPECT_TRUE(IsMicrosoftCopyright("Copyright (C) Microsoft Corporation. All rights reserved."));
  EXPECT_TRUE(IsMicrosoftCopyright("(c) Microsoft Corp. 1981-2001"));
  EXPECT_FALSE(IsMicrosoftCopyright("(c) microsoft corp."));
  EXPECT_FALSE(IsMicrosoftCopyright("(c) Microsoft"));
  EXPECT_FALSE(IsMicrosoftCopyright(""));
}

// A full row: four sub items (path, status, start type, key name) with the ordinary image.
ServiceRow Full(const char* caption, const char* status, const char* startType) {
  return {caption, ImageOtherService, {"C:\\svc.exe", status, startType, "svc"}};
}

// The cases go in the order the rules are tried: caller switch, missing row, rows that cannot be
// queried or opened, the guard's caption, a disabled start type, running, and everything else.
TEST(ServiceButtons, FirstMatchingRuleDecides) {
  using B = bootwise::ServiceButtons;
  // Going by the tab test, where a stopped row reads "1001", the flags are start, stop, restart
  // and change; a stopped row offers start and change.
  const B none{}, startOnly{true, false, false, true}, stopRestart{false, true, true, true},
      changeOnly{false, false, false, true};
  // Rows that failed carry a marker text in their first sub item and fewer than four sub items.
  const ServiceRow cannotQuery{"Query", ImageMicrosoftService, {CanNotQueryInformation, "svc"}};
  const ServiceRow cannotOpen{"Open", ImageMicrosoftService, {CanNotOpenService}};
  struct Case {
    const char* what;
    bool enable;
    ServiceRow row;
    B expected;
  };
  // The guard row gets nothing even when stopped or disabled, while the same name in other letters
  // is an ordinary service; paused, unknown and a blank status during an operation all offer
  // start.
  const Case cases[] = {
      {"disabled by the caller", false, Full("Svc", "Running", "Manual"), none},
      {"cannot query", true, cannotQuery, none},
      {"cannot open", true, cannotOpen, none},
      {"guard service running", true, Full("Sentrel", "Running", "Automatic"), none},
      {"guard service stopped", true, Full("Sentrel", "Stopped", "Manual"), none},
      {"guard service disabled", true, Full("Sentrel", "Stopped", "Disabled"), none},
      {"other case of the guard's name", true, Full("sentrel", "Running", "Manual"), stopRestart},
      {"disabled yet running", true, Full("Svc", "Running", "Disabled"), changeOnly},
      {"running", true, Full("Svc", "Running", "Automatic"), stopRestart},
      {"stopped", true, Full("Svc", "Stopped", "Manual"), startOnly},
      {"paused", true, Full("Svc", "Paused", "Manual"), startOnly},
      {"unknown", true, Full("Svc", "Unknown", "Automatic"), startOnly},
      {"blank while an operation runs", true, Full("Svc", "", "Manual"), startOnly},
  };
  for (const Case& c : cases) EXPECT_EQ(ServiceButtonsFor(c.enable, &c.row), c.expected) << c.what;
  // With no row selected nothing is enabled, even when the caller allows it.
  EXPECT_EQ(ServiceButtonsFor(true, nullptr), none);
}

}  // namespace
