// The registry records core against the real registry of the Wine prefix.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "records.h"
#include "registry_text.h"

using namespace guardlet;

namespace {

std::string g_exeName = "host.exe";

std::string FakeExeName() { return g_exeName; }
void FakeTime(SYSTEMTIME* now) {
  *now = {};
  now->wYear = 2007; now->wMonth = 3; now->wDay = 5; now->wHour = 9; now->wMinute = 7; now->wSecond = 2;
}
const RecordSources kFakeSources{FakeExeName, FakeTime};
constexpr char kTime[] = "2007/03/05-09.07.02";

struct RawValue {
  DWORD type = 0;
  std::string bytes;
};

std::optional<RawValue> ReadRaw(const char* keyPath, const std::string& name) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
  RawValue value;
  DWORD size = 0;
  std::optional<RawValue> result;
  if (RegQueryValueExA(key, name.c_str(), nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
    value.bytes.resize(size);
    RegQueryValueExA(key, name.c_str(), nullptr, &value.type, reinterpret_cast<BYTE*>(value.bytes.data()), &size);
    result = value;
  }
  RegCloseKey(key);
  return result;
}

std::optional<std::string> ReadText(const char* keyPath, const std::string& name) {
  auto raw = ReadRaw(keyPath, name);
  if (!raw) return std::nullopt;
  return std::string(raw->bytes.c_str());
}

void WriteRaw(const char* keyPath, const std::string& name, DWORD type, const std::string& bytes) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
  RegCloseKey(key);
}

void WriteText(const char* keyPath, const std::string& name, const std::string& text) {
  WriteRaw(keyPath, name, REG_SZ, std::string(text.c_str(), text.size() + 1));
}

size_t ValueCount(const char* keyPath) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
  DWORD count = 0;
  RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                   nullptr);
  RegCloseKey(key);
  return count;
}

class RecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanne");
    g_exeName = "host.exe";
  }
  void TearDown() override { RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanne"); }
};

struct CheckCase {
  const char* title;
  const char* code;
  const char* modulePath;  // null: the current process's executable
  std::vector<std::pair<std::string, std::string>> listBefore;
  std::vector<std::pair<std::string, std::string>> mapBefore;
  bool expectAllowed;
  std::string expectKey;                    // empty: nothing may be stored
  std::string expectRecord;                 // record expected under expectKey
};

std::string Rec(const char* code, const char* status) { return std::string(code) + kTime + status; }

}  // namespace

TEST_F(RecordsTest, CheckAndRecordCases) {
  const std::vector<CheckCase> cases = {
      {"first-seen module", "A:HH:", "C:\\Tools\\Spy.DLL", {}, {}, true, "c:\\tools\\spy.dll",
       Rec("A:HH:", ":ENABLE")},
      {"allow-listed module in any folder", "A:HH:", "C:\\Program Files\\Office\\WINWORD.EXE", {}, {}, true, "", ""},
      {"allow-listed system module", "W:LL:", "D:\\Elsewhere\\Shell32.dll", {}, {}, true, "", ""},
      {"leading piece of an allow-list entry", "A:HH:", "c:\\data\\excel", {}, {}, true, "", ""},
      {"name that only ends like an entry", "A:HH:", "c:\\tools\\word.exe", {}, {}, true, "c:\\tools\\word.exe",
       Rec("A:HH:", ":ENABLE")},
      {"denied value rewritten with new code and time", "W:LL:", "C:\\Tools\\Spy.DLL",
       {{"c:\\tools\\spy.dll", "A:HH:2001/01/01-01.01.01:DISABLE"}}, {}, false, "c:\\tools\\spy.dll",
       Rec("W:LL:", ":DISABLE")},
      {":ENABLE among other text", "A:GG:", "c:\\x\\spy.dll", {{"c:\\x\\spy.dll", "junk:ENABLEjunk"}}, {}, true,
       "c:\\x\\spy.dll", Rec("A:GG:", ":ENABLE")},
      {"enable in small letters is a denial", "A:GG:", "c:\\x\\spy.dll",
       {{"c:\\x\\spy.dll", "A:HH:2001/01/01-01.01.01:enable"}}, {}, false, "c:\\x\\spy.dll",
       Rec("A:GG:", ":DISABLE")},
      {"empty value counts as none", "A:LL:", "c:\\x\\spy.dll", {{"c:\\x\\spy.dll", ""}}, {}, true, "c:\\x\\spy.dll",
       Rec("A:LL:", ":ENABLE")},
      {"exe module attributed to the writer", "A:LL:", "C:\\Apps\\Host.EXE", {},
       {{"host.exe", "c:\\tools\\injector.exe"}}, true, "c:\\tools\\injector.exe", Rec("A:LL:", ":ENABLE")},
      {"writer already denied", "A:LL:", "C:\\Apps\\Host.EXE",
       {{"c:\\tools\\injector.exe", "A:HH:2001/01/01-01.01.01:DISABLE"}}, {{"host.exe", "c:\\tools\\injector.exe"}},
       false, "c:\\tools\\injector.exe", Rec("A:LL:", ":DISABLE")},
      {"dll module never attributed", "A:LL:", "c:\\apps\\extra.dll", {}, {{"host.exe", "c:\\tools\\injector.exe"}},
       true, "c:\\apps\\extra.dll", Rec("A:LL:", ":ENABLE")},
      {"three-character path", "A:HH:", "a.b", {}, {}, true, "a.b", Rec("A:HH:", ":ENABLE")},
      {"empty path is the unknown program", "W:MM:", "", {}, {}, true, "unknown program", Rec("W:MM:", ":ENABLE")},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.title);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanne");
    for (const auto& [name, text] : c.listBefore) WriteText(ListKeyPath, name, text);
    for (const auto& [name, text] : c.mapBefore) WriteText(InjectionMapKeyPath, name, text);

    EXPECT_EQ(CheckAndRecord(c.code, c.modulePath, kFakeSources), c.expectAllowed);

    if (c.expectKey.empty()) {
      EXPECT_EQ(ValueCount(ListKeyPath), c.listBefore.size());
    } else {
      EXPECT_EQ(ReadText(ListKeyPath, c.expectKey), c.expectRecord);
    }
  }
}

TEST_F(RecordsTest, NoModulePathJudgesTheProcessExecutable) {
  g_exeName = "ignored.exe";
  WriteText(InjectionMapKeyPath, "ignored.exe", "c:\\never\\used.exe");
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  EXPECT_TRUE(CheckAndRecord("A:GK:", nullptr, kFakeSources));
  EXPECT_EQ(ReadText(ListKeyPath, LowerAscii(path)), Rec("A:GK:", ":ENABLE"));
  EXPECT_FALSE(ReadText(ListKeyPath, "c:\\never\\used.exe"));
}

TEST_F(RecordsTest, StoredFormsAreFixedSizeAndNulPadded) {
  StoreRecord("c:\\a\\b.dll", Rec("A:HH:", ":DISABLE"));
  auto record = ReadRaw(ListKeyPath, "c:\\a\\b.dll");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->type, static_cast<DWORD>(REG_SZ));
  ASSERT_EQ(record->bytes.size(), RecordStoredBytes);
  EXPECT_EQ(record->bytes.substr(0, 32), Rec("A:HH:", ":DISABLE"));
  EXPECT_EQ(record->bytes.substr(32), std::string(RecordStoredBytes - 32, '\0'));

  StoreInjectionMapEntry("victim.exe", "c:\\tools\\injector.exe");
  auto map = ReadRaw(InjectionMapKeyPath, "victim.exe");
  ASSERT_TRUE(map);
  ASSERT_EQ(map->bytes.size(), InjectionMapStoredBytes);
  EXPECT_EQ(std::string(map->bytes.c_str()), "c:\\tools\\injector.exe");
  EXPECT_EQ(map->bytes.find_first_not_of('\0', 21), std::string::npos);
}

TEST_F(RecordsTest, ReadRegStringEdgeCases) {
  EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, ListKeyPath, "missing key"), "");

  WriteRaw(ListKeyPath, "dword", REG_DWORD, std::string("\x01\x00\x00\x00", 4));
  EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, ListKeyPath, "dword"), "");
  EXPECT_EQ(LookupVerdict("dword"), VerdictNotJudged);

  const std::string longText(20000, 'x');
  WriteText(ListKeyPath, "long", longText);
  EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, ListKeyPath, "long"), longText);

  WriteRaw(ListKeyPath, "unterminated", REG_SZ, "abc");
  EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, ListKeyPath, "unterminated"), "abc");

  WriteRaw(ListKeyPath, "expand", REG_EXPAND_SZ, std::string("%WINDIR%:ENABLE\0", 16));
  EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, ListKeyPath, "expand"), "%WINDIR%:ENABLE");
  EXPECT_EQ(LookupVerdict("expand"), VerdictAllowed);
}

TEST_F(RecordsTest, WriteRegStringCreatesKeysAndKeepsInnerNuls) {
  ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanne\\Deep\\Er", "v", std::string_view("a\0b", 3)));
  auto raw = ReadRaw("SOFTWARE\\Orvanne\\Deep\\Er", "v");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->bytes, std::string("a\0b\0", 4));
  EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanne\\Deep\\Er", "v"), "a");
}

TEST_F(RecordsTest, WrongTypedValueCountsAsNotJudgedAndIsReplaced) {
  WriteRaw(ListKeyPath, "c:\\x\\spy.dll", REG_BINARY, "binary");
  EXPECT_TRUE(CheckAndRecord("A:HH:", "c:\\x\\spy.dll", kFakeSources));
  auto raw = ReadRaw(ListKeyPath, "c:\\x\\spy.dll");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->type, static_cast<DWORD>(REG_SZ));
}

TEST(RecordText, LowerAsciiChangesOnlyAToZ) {
  EXPECT_EQ(LowerAscii("C:\\Program Files\\\xC4PFEL.EXE"), "c:\\program files\\\xC4pfel.exe");
  EXPECT_EQ(LowerAscii("[]@^_`{}"), "[]@^_`{}");
}

TEST(RecordText, DetectionTimeFormat) {
  SYSTEMTIME t{};
  t.wYear = 2026; t.wMonth = 12; t.wDay = 14; t.wHour = 23; t.wMinute = 59; t.wSecond = 0;
  EXPECT_EQ(FormatDetectionTime(t), "2026/12/14-23.59.00");
  t.wYear = 987; t.wMonth = 1; t.wDay = 2; t.wHour = 0; t.wMinute = 0; t.wSecond = 9;
  EXPECT_EQ(FormatDetectionTime(t), "0987/01/02-00.00.09");
}
