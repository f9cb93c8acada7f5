// Run-key entries against the real registry: loading all eight locations, and moving values between the
// active and backup keys byte for byte.
#include <gtest/gtest.h>

#include "icon_path.h"
#include "registry_fixture.h"
#include "run_entries.h"

using namespace bootwise;
using namespace testing_registry;

namespace {

// Each active key has a _Bak twin. The tests use both under HKCU and HKLM.
const std::wstring kRun = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::wstring kRunBak = kRun + L"_Bak";
const std::wstring kServices = L"Software\\Microsoft\\Windows\\CurrentVersion\\RunServices";
const std::wstring kServicesBak = kServices + L"_Bak";

TEST(IconPath, CutsTheProgramOutOfTheCommand) {
  // The cases pin the exact output. Only A to Z are lower-cased, surrounding blanks are trimmed,
  // and a rundll32 command yields the DLL named before its comma.
  struct Case {
    const wchar_t* command;
    const wchar_t* iconPath;
  } cases[] = {
      {L"C:\\Tools\\Tool.exe /s", L"c:\\tools\\tool.exe"},
      {L"\"C:\\Program Files\\App\\App.exe\" -min", L"c:\\program files\\app\\app.exe"},
      {L"\"C:\\A B\\Viewer.exe\" \"C:\\Docs\\Note.txt\"", L"c:\\a b\\viewer.exe\" \"c:\\docs\\note.txt"},
      {L"rundll32.exe", L""},
      {L"rundll32.exe ", L""},
      {L"RUNDLL32.EXE x.dll,f", L"x.dll"},
      {L"rundll32.exe shell32.dll,Control_RunDLL desk.cpl", L"shell32.dll"},
      {L"C:\\Tools\\Tool.exe,1", L"c:\\tools\\tool.exe,1"},
      {L"C:\\App\\app.exe", L"c:\\app\\app.exe"},
      {L"  C:\\App\\APP.EXE\t", L"c:\\app\\app.exe"},
      {L"C:\\\u00C4pp\\\u00C4.exe /x", L"c:\\\u00C4pp\\\u00C4.exe"},  // only A to Z change case
      {L"", L""},
  };
  // Streaming the command as the failure message makes a broken case name itself.
  for (const Case& c : cases) EXPECT_EQ(IconPathFromCommand(c.command), c.iconPath) << c.command;
}

// SetUp and TearDown both clear all eight locations, so each test starts and ends without them.
class RunKeys : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() {
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
      for (const std::wstring& path : {kRun, kRunBak, kServices, kServicesBak}) DeleteTree(hive, path);
  }
  // Matches on both label and name, because one name can appear under several locations.
  static const RunEntry* Find(const RunEntriesResult& result, const std::wstring& label, const std::wstring& name) {
    for (const RunEntry& entry : result.entries)
      if (entry.label == label && entry.name == name) return &entry;
    return nullptr;
  }
};

TEST_F(RunKeys, NothingListedWhenAllLocationsAreMissing) {
  // Missing keys are not errors: with none of the eight present, both lists are empty.
  RunEntriesResult result = LoadRunEntries();
  EXPECT_TRUE(result.entries.empty());
  EXPECT_TRUE(result.errors.empty());
}

TEST_F(RunKeys, LoadsEightLocationsAndHidesBackupValuesListedBefore) {
  PutText(HKEY_CURRENT_USER, kRun, L"Foo", L"C:\\Tools\\Tool.exe /s");
  PutText(HKEY_CURRENT_USER, kRun, L"Both", L"C:\\active.exe");
  PutText(HKEY_CURRENT_USER, kRunBak, L"both", L"C:\\old.exe");  // hidden: same name, other case
  PutText(HKEY_CURRENT_USER, kRunBak, L"Off", L"C:\\off.exe");
  PutText(HKEY_CURRENT_USER, kServices, L"Svc", L"svc.exe");
  PutText(HKEY_CURRENT_USER, kServicesBak, L"SvcOff", L"svcoff.exe");
  PutText(HKEY_LOCAL_MACHINE, kRun, L"Foo", L"C:\\Machine.exe");  // active values are never hidden
  PutText(HKEY_LOCAL_MACHINE, kRunBak, L"FOO", L"C:\\hidden.exe");
  PutText(HKEY_LOCAL_MACHINE, kServices, L"MSvc", L"m.exe");
  PutText(HKEY_LOCAL_MACHINE, kServicesBak, L"MSvcOff", L"moff.exe");

  // Within one key the registry decides the order (Wine sorts by name), so names here sort as written.
  RunEntriesResult result = LoadRunEntries();
  // Each entry is reduced to label, name and on or off. Rows follow the locations in order. The
  // HKCU backup's both and the HKLM backup's FOO are missing because an active value with the same
  // name, ignoring case, came first.
  std::vector<std::wstring> rows;
  for (const RunEntry& entry : result.entries) rows.push_back(entry.label + L" " + entry.name + (entry.active ? L" on" : L" off"));
  std::vector<std::wstring> expected = {L"HKCU Both on",       L"HKCU Foo on",    L"HKCU_B Off off",
                                        L"HKCU_S Svc on",      L"HKCU_S_B SvcOff off", L"HKLM Foo on",
                                        L"HKLM_S MSvc on",     L"HKLM_S_B MSvcOff off"};
  EXPECT_EQ(rows, expected);
  const RunEntry* foo = Find(result, L"HKCU", L"Foo");
  ASSERT_TRUE(foo);
  EXPECT_EQ(foo->command, L"C:\\Tools\\Tool.exe /s");
  // The icon path is the program cut out of the command and lower-cased.
  EXPECT_EQ(foo->iconPath, L"c:\\tools\\tool.exe");
}

TEST_F(RunKeys, AValueOfAnotherTypeIsReportedAndLoadingGoesOn) {
  PutText(HKEY_CURRENT_USER, kRun, L"Before", L"a.exe");
  DWORD number = 7;
  // Only the 4-byte REG_DWORD counts as an error. EmptyBinary is not text either, but it has no
  // bytes, so it loads as an empty command.
  Put(HKEY_CURRENT_USER, kRun, L"Number", REG_DWORD, {reinterpret_cast<BYTE*>(&number), reinterpret_cast<BYTE*>(&number + 1)});
  Put(HKEY_CURRENT_USER, kRun, L"EmptyBinary", REG_BINARY, {});
  PutText(HKEY_CURRENT_USER, kRun, L"After", L"b.exe");
  PutText(HKEY_LOCAL_MACHINE, kRun, L"Machine", L"c.exe");

  RunEntriesResult result = LoadRunEntries();
  // Exactly one error, and loading carries on past it into HKLM.
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0], L"Invalid data type for 'Number'");
  EXPECT_TRUE(Find(result, L"HKCU", L"Before") && Find(result, L"HKCU", L"After"));
  EXPECT_TRUE(Find(result, L"HKLM", L"Machine"));
  EXPECT_FALSE(Find(result, L"HKCU", L"Number"));
  const RunEntry* empty = Find(result, L"HKCU", L"EmptyBinary");
  ASSERT_TRUE(empty);  // empty data reads as empty text whatever its type
  EXPECT_EQ(empty->command, L"");
}

TEST_F(RunKeys, DisableAndEnableMoveTheValueByteForByte) {
  struct Case {
    HKEY hive;
    std::wstring active, backup, label, name;
    Raw raw;
  } cases[] = {
      {HKEY_CURRENT_USER, kRun, kRunBak, L"HKCU", L"Expand", {REG_EXPAND_SZ, Bytes(L"%ProgramFiles%\\x.exe /a")}},
      {HKEY_LOCAL_MACHINE, kRun, kRunBak, L"HKLM", L"\u0416\u4E2D name",
       {REG_SZ, Bytes(L"C:\\\u0416\u4E2D\\\u20AC.exe")}},
      {HKEY_CURRENT_USER, kServices, kServicesBak, L"HKCU_S", L"Nul inside", {REG_SZ, Bytes(std::wstring(L"a\0b", 3))}},
      {HKEY_LOCAL_MACHINE, kServices, kServicesBak, L"HKLM_S", L"EmptyBinary", {REG_BINARY, {}}},
  };
  // Each case moves a value to the backup key and back, and expects its type and bytes untouched.
  // The cases cover expand strings, non-ASCII names and data, a NUL inside the data, and empty
  // binary.
  for (const Case& c : cases) {
    Put(c.hive, c.active, c.name, c.raw.type, c.raw.bytes);
    RunEntry entry{c.name, L"ignored: the value is read when moved", c.label, L"", true};
    // false means take the value out of the active key into the backup key of the hive the label
    // names.
    ASSERT_TRUE(MoveRunEntry(entry, false)) << c.label;
    EXPECT_FALSE(Get(c.hive, c.active, c.name)) << c.label;
    EXPECT_EQ(Get(c.hive, c.backup, c.name), c.raw) << c.label;  // backup key created on demand
    ASSERT_TRUE(MoveRunEntry(entry, true)) << c.label;
    EXPECT_EQ(Get(c.hive, c.active, c.name), c.raw) << c.label;
    EXPECT_FALSE(Get(c.hive, c.backup, c.name)) << c.label;
  }
}

TEST_F(RunKeys, AMoveTakesTheValueAsItStandsAndOverwritesTheOtherKey) {
  PutText(HKEY_CURRENT_USER, kRun, L"Tool", L"C:\\old.exe");
  PutText(HKEY_CURRENT_USER, kRunBak, L"Tool", L"C:\\stale.exe");
  RunEntriesResult result = LoadRunEntries();
  ASSERT_EQ(result.entries.size(), 1u);  // the backup value is hidden by the active one
  // The move reads the value when it runs. So the changed data, not the loaded data, goes to
  // Run_Bak and replaces the stale value.
  PutText(HKEY_CURRENT_USER, kRun, L"Tool", L"C:\\changed.exe");  // changed by another program after loading

  ASSERT_TRUE(MoveRunEntry(result.entries[0], false));
  EXPECT_EQ(Get(HKEY_CURRENT_USER, kRunBak, L"Tool")->bytes, Bytes(L"C:\\changed.exe"));
  EXPECT_FALSE(Get(HKEY_CURRENT_USER, kRun, L"Tool"));
}

TEST_F(RunKeys, AMoveOfAValueThatVanishedFailsUnlessItIsAlreadyInPlace) {
  // Enabling an entry whose value is gone has nothing to move, so it fails. Once the value is in
  // Run, the entry is already where it should be, and the move succeeds.
  RunEntry entry{L"Gone", L"x.exe", L"HKLM_B", L"x.exe", false};
  EXPECT_FALSE(MoveRunEntry(entry, true));
  PutText(HKEY_LOCAL_MACHINE, kRun, L"Gone", L"x.exe");
  EXPECT_TRUE(MoveRunEntry(entry, true));
  EXPECT_TRUE(Get(HKEY_LOCAL_MACHINE, kRun, L"Gone"));
}

TEST_F(RunKeys, DeleteRemovesTheValueFromBothKeys) {
  PutText(HKEY_CURRENT_USER, kRun, L"Twice", L"a.exe");
  PutText(HKEY_CURRENT_USER, kRunBak, L"Twice", L"b.exe");
  // The label names the backup key, yet the value goes from both keys of the hive.
  RunEntry entry{L"Twice", L"b.exe", L"HKCU_B", L"b.exe", false};
  EXPECT_TRUE(DeleteRunEntry(entry, false));
  EXPECT_FALSE(Get(HKEY_CURRENT_USER, kRun, L"Twice"));
  EXPECT_FALSE(Get(HKEY_CURRENT_USER, kRunBak, L"Twice"));
  EXPECT_TRUE(DeleteRunEntry(entry, true)) << "a value that is already gone counts as removed";
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kRunBak)) << "a removal creates no key";
}

TEST_F(RunKeys, DeleteTakesNothingWhileAKeyThatHoldsTheValueRefuses) {
  struct Case {
    const std::wstring& refusing;  // the key that lets us read but not change it
    const std::wstring& other;
    bool checked;                  // true: the active key first
  } cases[] = {{kRunBak, kRun, true}, {kRunBak, kRun, false}, {kRun, kRunBak, true}, {kRun, kRunBak, false}};
  for (const Case& c : cases) {
    PutText(HKEY_CURRENT_USER, kRun, L"Twice", L"a.exe");
    PutText(HKEY_CURRENT_USER, kRunBak, L"Twice", L"b.exe");
    // Once is only in the key that accepts changes.
    PutText(HKEY_CURRENT_USER, c.other, L"Once", L"c.exe");
    RunEntry twice{L"Twice", L"a.exe", L"HKCU", L"a.exe", true};
    RunEntry once{L"Once", L"c.exe", L"HKCU", L"c.exe", true};
    {
      RefusingKey refusing(HKEY_CURRENT_USER, c.refusing);
      ASSERT_TRUE(refusing.Set());
      EXPECT_FALSE(DeleteRunEntry(twice, c.checked)) << c.refusing;
      EXPECT_TRUE(Get(HKEY_CURRENT_USER, kRun, L"Twice")) << c.refusing << ": nothing is deleted";
      EXPECT_TRUE(Get(HKEY_CURRENT_USER, kRunBak, L"Twice")) << c.refusing << ": nothing is deleted";
      // A refusing key that does not hold the value is no obstacle.
      EXPECT_TRUE(DeleteRunEntry(once, c.checked)) << c.refusing;
      EXPECT_FALSE(Get(HKEY_CURRENT_USER, c.other, L"Once")) << c.refusing;
    }
    // Runs after the RefusingKey scope has closed and given access back, so the keys can be
    // deleted for the next case.
    Clear();
  }
}

TEST_F(RunKeys, FindStoredEntryTellsWhereTheValueIsNow) {
  // The label HKLM_S limits the search to HKLM RunServices and its backup. The loaded command
  // plays no part.
  RunEntry entry{L"Tool", L"loaded.exe", L"HKLM_S", L"loaded.exe", true};
  EXPECT_EQ(FindStoredRunEntry(entry).place, RunEntryPlace::Nowhere);
  PutText(HKEY_LOCAL_MACHINE, kServicesBak, L"Tool", L"C:\\backup.exe /b");
  StoredRunEntry stored = FindStoredRunEntry(entry);
  EXPECT_EQ(stored.place, RunEntryPlace::Backup);
  EXPECT_EQ(stored.command, L"C:\\backup.exe /b");
  PutText(HKEY_LOCAL_MACHINE, kServices, L"Tool", L"C:\\active.exe");
  stored = FindStoredRunEntry(entry);
  EXPECT_EQ(stored.place, RunEntryPlace::Active) << "the active key wins: Windows starts the program from there";
  EXPECT_EQ(stored.command, L"C:\\active.exe");
  PutText(HKEY_CURRENT_USER, kServices, L"Tool", L"other hive");
  EXPECT_EQ(FindStoredRunEntry(entry).command, L"C:\\active.exe") << "only the entry's own hive counts";
}

}  // namespace
