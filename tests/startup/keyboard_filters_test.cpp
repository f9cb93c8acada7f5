// Keyboard filter drivers: splitting and rewriting the value as byte tables, and the removal against the
// real keyboard class key and driver files, answered through the real question box.
#include <gtest/gtest.h>
#include <windows.h>

#include "keyboard_filters.h"
#include "message_box.h"
#include "questions.h"

using namespace bootwise;
using namespace std::string_literals;

namespace {

// Reduces entries to their names so results compare as plain string vectors.
std::vector<std::string> Names(const std::vector<FilterEntry>& entries) {
  std::vector<std::string> names;
  for (const FilterEntry& entry : entries) names.push_back(entry.name);
  return names;
}

// Each piece is trimmed of spaces and tabs at both ends, so "  flt1 \t" becomes "flt1" while inner
// blanks stay, and duplicate names are kept.
TEST(FilterValue, SplitsRawData) {
  struct Case {
    std::string data;
    std::vector<std::string> names;
  } cases[] = {
      {"flt1\0kbdclass\0\0"s, {"flt1", "kbdclass"}},
      {"flt1\0kbdclass"s, {"flt1", "kbdclass"}},  // no final NULs: the data's end ends the piece
      {"flt1\0kbdclass\0"s, {"flt1", "kbdclass"}},
      {"\0"s, {}},
      {""s, {}},
      {"  flt1 \t\0 in ner \0\0"s, {"flt1", "in ner"}},
      {"a\0\0b\0\0"s, {"a"}},  // a double NUL ends the list
      {"   \0b\0\0"s, {"b"}},  // a blank piece is no entry
      {"x\0x\0\0"s, {"x", "x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(SplitFilterValue(c.data)), c.names) << c.data;
}

// The result lists the remaining names, each followed by a NUL, plus one final NUL; removing the
// only filter therefore leaves a lone NUL.
TEST(FilterValue, RewritesWithoutTheRemovedFilter) {
  struct Case {
    std::string data, removed, expected;
  } cases[] = {
      {"flt1\0kbdclass\0\0"s, "flt1", "kbdclass\0\0"s},
      {"flt1\0\0"s, "flt1", "\0"s},
      {"x\0kbdclass\0x\0\0"s, "x", "kbdclass\0\0"s},
      {" first \0 second \0flt\0\0"s, "flt", " first \0second\0\0"s},  // only the first piece stays as stored
      {"keep\0   \0gone\0\0"s, "gone", "keep\0\0"s},
      {"Flt\0flt\0\0"s, "flt", "Flt\0\0"s},  // the removal itself is exact
  };
  for (const Case& c : cases) EXPECT_EQ(FilterValueWithout(SplitFilterValue(c.data), c.removed), c.expected) << c.data;
}

// The class driver matches in any case with or without a single .sys; longer, shorter or doubly
// suffixed names do not.
TEST(FilterValue, KeyboardClassDriverIsRecognisedInAnyCase) {
  for (const char* name : {"kbdclass", "KbdClass", "KBDCLASS.SYS", "kbdclass.sys"}) EXPECT_TRUE(IsKeyboardClassDriver(name)) << name;
  for (const char* name : {"kbdclass2", "kbd", "kbdclass.sys.sys"}) EXPECT_FALSE(IsKeyboardClassDriver(name)) << name;
}

// Works on the real keyboard class key under HKLM: SetUp saves the existing UpperFilters value
// with its type and size, and TearDown restores it or deletes the value if there was none, then
// removes every driver file made and its .del rename.
class KeyboardFilters : public ::testing::Test {
 protected:
  std::string system, drivers;
  HKEY key = nullptr;
  void SetUp() override {
    char buffer[MAX_PATH];
    GetSystemDirectoryA(buffer, MAX_PATH);
    system = buffer;
    drivers = system + "\\Drivers";
    CreateDirectoryA(drivers.c_str(), nullptr);
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKeyboardClassKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The first query, with no buffer, only fetches type and size; hadValue is true only if the
    // second, real read succeeds.
    RegQueryValueExA(key, "UpperFilters", nullptr, &savedType, nullptr, &savedSize);
    saved.resize(savedSize);
    hadValue = RegQueryValueExA(key, "UpperFilters", nullptr, &savedType, reinterpret_cast<BYTE*>(saved.data()), &savedSize) ==
               ERROR_SUCCESS;
  }
  void TearDown() override {
    if (hadValue)
      RegSetValueExA(key, "UpperFilters", 0, savedType, reinterpret_cast<BYTE*>(saved.data()), savedSize);
    else
      RegDeleteValueA(key, "UpperFilters");
    RegCloseKey(key);
    for (const std::string& file : created) {
      DeleteFileA(file.c_str());
      DeleteFileA((file + ".del").c_str());
    }
  }
  void SetValue(const std::string& data, DWORD type = REG_MULTI_SZ) {
    RegSetValueExA(key, "UpperFilters", 0, type, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
  }
  // Returns exactly the stored bytes, up to 1024, so trailing NULs take part in every comparison.
  std::string Value() {
    char buffer[1024];
    DWORD size = sizeof buffer;
    RegQueryValueExA(key, "UpperFilters", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    return std::string(buffer, size);
  }
  // Makes an empty .sys file and records it for TearDown.
  std::string Driver(const std::string& folder, const std::string& name) {
    std::string path = folder + "\\" + name + ".sys";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    created.push_back(path);
    return path;
  }
  static bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

  std::vector<std::string> created;
  std::string saved;
  DWORD savedType = 0, savedSize = 0;
  bool hadValue = false;
};

// The class driver is left out in any case and with .sys, names are trimmed, and a path is sought
// in the Drivers folder before the system folder.
TEST_F(KeyboardFilters, ListsFiltersWithTheirDriverFiles) {
  std::string inDrivers = Driver(drivers, "bwflt1");
  Driver(system, "bwflt1");  // the Drivers folder wins
  std::string inSystem = Driver(system, "bwflt2");
  SetValue("bwflt1\0KbdClass\0 bwflt2 \0bwflt3.sys\0kbdclass.sys\0\0"s);

  FilterListing listing = ListKeyboardFilters();
  ASSERT_TRUE(listing.error.empty());
  ASSERT_EQ(listing.rows.size(), 3u);
  EXPECT_EQ(listing.rows[0].name, "bwflt1");
  EXPECT_EQ(listing.rows[0].path, inDrivers);
  EXPECT_TRUE(listing.rows[0].found);
  EXPECT_EQ(listing.rows[1].name, "bwflt2");
  EXPECT_EQ(listing.rows[1].path, inSystem);
  EXPECT_EQ(listing.rows[2].name, "bwflt3.sys");  // sought as bwflt3.sys.sys
  EXPECT_EQ(listing.rows[2].path, "File not found");
  EXPECT_FALSE(listing.rows[2].found);
}

// REG_SZ, REG_EXPAND_SZ and REG_DWORD values are refused, as is a 302-byte multi-string, which
// also yields no rows; a missing value is no error, just an empty listing.
TEST_F(KeyboardFilters, RefusesValuesOfTheWrongTypeOrSize) {
  for (DWORD type : {DWORD(REG_SZ), DWORD(REG_EXPAND_SZ)}) {
    SetValue("bwflt1\0"s, type);
    EXPECT_EQ(ListKeyboardFilters().error, "Invalid data type for 'UpperFilters'") << type;
  }
  SetValue("\1\0\0\0"s, REG_DWORD);
  EXPECT_EQ(ListKeyboardFilters().error, "Invalid data type for 'UpperFilters'");
  SetValue(std::string(300, 'a') + "\0\0"s);
  FilterListing oversized = ListKeyboardFilters();
  EXPECT_EQ(oversized.error, "Invalid data type for 'UpperFilters'");
  EXPECT_TRUE(oversized.rows.empty());
  RegDeleteValueA(key, "UpperFilters");
  FilterListing missing = ListKeyboardFilters();
  EXPECT_TRUE(missing.error.empty());
  EXPECT_TRUE(missing.rows.empty());
}

TEST_F(KeyboardFilters, RemovalAsksThenRewritesAndRenamesOnlyOnYes) {
  const std::string path = Driver(drivers, "bwflt1");
  SetValue("bwflt1\0kbdclass\0\0"s);
  FilterRow row = ListKeyboardFilters().rows.at(0);
  // The question goes through the real ConfirmFilterRemoval; MessageBoxDriver answers the box with
  // the button given and keeps its text and caption for the checks.
  auto ask = [](const std::string& name) { return ConfirmFilterRemoval(nullptr, name); };

  {
    MessageBoxDriver no(IDNO);
    EXPECT_EQ(RemoveKeyboardFilter(row, ask).outcome, FilterRemoval::Declined);
    ASSERT_TRUE(no.Answered());
    EXPECT_EQ(no.text, "Disable [bwflt1] ?");
    EXPECT_EQ(no.caption, "This action can not be undone!");
  }
  // After No, both the value and the driver file are untouched.
  EXPECT_EQ(Value(), "bwflt1\0kbdclass\0\0"s);
  EXPECT_TRUE(Exists(path));

  {
    MessageBoxDriver yes(IDYES);
    FilterRemovalResult result = RemoveKeyboardFilter(row, ask);
    ASSERT_TRUE(yes.Answered());
    EXPECT_EQ(result.outcome, FilterRemoval::Removed);
    // The result carries a fresh listing; with only kbdclass left it has no rows.
    ASSERT_TRUE(result.listing);
    EXPECT_TRUE(result.listing->rows.empty());
  }
  EXPECT_EQ(Value(), "kbdclass\0\0"s);
  EXPECT_FALSE(Exists(path));
  // The driver file is renamed with .del, not deleted.
  EXPECT_TRUE(Exists(path + ".del"));
}

TEST_F(KeyboardFilters, RemovalRebuildsFromTheValueAsItStandsAfterTheQuestion) {
  const std::string path = Driver(system, "bwflt1");
  SetValue("bwflt1\0\0"s);
  FilterRow row = ListKeyboardFilters().rows.at(0);

  // An installer adds a filter while the question is open: it survives the removal.
  auto installerAdds = [&](const std::string&) {
    SetValue("new\0bwflt1\0\0"s);
    return true;
  };
  EXPECT_EQ(RemoveKeyboardFilter(row, installerAdds).outcome, FilterRemoval::Removed);
  EXPECT_EQ(Value(), "new\0\0"s);
  EXPECT_TRUE(Exists(path + ".del"));

  // A second entry of the same name in another case still loads the file: it keeps its name.
  auto yes = [](const std::string&) { return true; };
  const std::string again = Driver(system, "bwflt4");
  SetValue("bwflt4\0BWFLT4\0\0"s);
  // Removal is exact-case, so "BWFLT4" stays in the value, the driver still loads, and its file
  // keeps its name with StillPresent reported.
  EXPECT_EQ(RemoveKeyboardFilter({"bwflt4", again, true}, yes).outcome, FilterRemoval::StillPresent);
  EXPECT_EQ(Value(), "BWFLT4\0\0"s);
  EXPECT_TRUE(Exists(again));

  // The last filter goes: the value becomes a lone NUL.
  SetValue("bwflt4\0\0"s);
  EXPECT_EQ(RemoveKeyboardFilter({"bwflt4", again, true}, yes).outcome, FilterRemoval::Removed);
  EXPECT_EQ(Value(), "\0"s);
}

// A wrongly typed value ends the removal before the question, reporting NotAsked with the
// listing's error text.
TEST_F(KeyboardFilters, RemovalOfAWronglyTypedValueAsksNothing) {
  SetValue("bwflt1\0"s, REG_SZ);
  bool asked = false;
  FilterRemovalResult result = RemoveKeyboardFilter({"bwflt1", "File not found", false}, [&](const std::string&) {
    asked = true;
    return true;
  });
  EXPECT_FALSE(asked);
  EXPECT_EQ(result.outcome, FilterRemoval::NotAsked);
  EXPECT_EQ(result.error, "Invalid data type for 'UpperFilters'");
}

}  // namespace
