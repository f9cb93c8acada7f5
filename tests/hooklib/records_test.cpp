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

std::wstring g_exeName = L"host.exe";

std::wstring FakeExeName() { return g_exeName; }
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

// Every byte of a value as the wide calls give it (the registry's own UTF-16 data).
std::optional<RawValue> ReadRaw(const wchar_t* keyPath, const std::wstring& name) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
  RawValue value;
  DWORD size = 0;
  std::optional<RawValue> result;
  if (RegQueryValueExW(key, name.c_str(), nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
    value.bytes.resize(size);
    RegQueryValueExW(key, name.c_str(), nullptr, &value.type, reinterpret_cast<BYTE*>(value.bytes.data()), &size);
    result = value;
  }
  RegCloseKey(key);
  return result;
}

// Every byte of a value as the 8-bit calls give it, which is what readers of the list always saw.
std::optional<RawValue> ReadRawAnsi(const wchar_t* keyPath, const std::string& name) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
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

std::optional<std::wstring> ReadText(const wchar_t* keyPath, const std::wstring& name) {
  auto raw = ReadRaw(keyPath, name);
  if (!raw) return std::nullopt;
  return std::wstring(reinterpret_cast<const wchar_t*>(raw->bytes.c_str()));
}

void WriteRaw(const wchar_t* keyPath, const std::wstring& name, DWORD type, const std::string& bytes) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
  RegCloseKey(key);
}

void WriteText(const wchar_t* keyPath, const std::wstring& name, const std::wstring& text) {
  WriteRaw(keyPath, name, REG_SZ,
           std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t)));
}

size_t ValueCount(const wchar_t* keyPath) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
  DWORD count = 0;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                   nullptr);
  RegCloseKey(key);
  return count;
}

std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

class RecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanne");
    g_exeName = L"host.exe";
  }
  void TearDown() override { RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanne"); }
};

struct CheckCase {
  const char* title;
  const char* code;
  const wchar_t* modulePath;  // null: the current process's executable
  std::vector<std::pair<std::wstring, std::wstring>> listBefore;
  std::vector<std::pair<std::wstring, std::wstring>> mapBefore;
  bool expectAllowed;
  std::wstring expectKey;                   // empty: nothing may be stored
  std::wstring expectRecord;                // record expected under expectKey
};

std::wstring Rec(const char* code, const char* status) { return Widen(std::string(code) + kTime + status); }

}  // namespace

TEST_F(RecordsTest, CheckAndRecordCases) {
  const std::vector<CheckCase> cases = {
      {"first-seen module", "A:HH:", L"C:\\Tools\\Spy.DLL", {}, {}, true, L"c:\\tools\\spy.dll",
       Rec("A:HH:", ":ENABLE")},
      {"allow-listed module in any folder", "A:HH:", L"C:\\Program Files\\Office\\WINWORD.EXE", {}, {}, true, L"",
       L""},
      {"allow-listed system module", "W:LL:", L"D:\\Elsewhere\\Shell32.dll", {}, {}, true, L"", L""},
      {"leading piece of an allow-list entry", "A:HH:", L"c:\\data\\excel", {}, {}, true, L"", L""},
      {"name that only ends like an entry", "A:HH:", L"c:\\tools\\word.exe", {}, {}, true, L"c:\\tools\\word.exe",
       Rec("A:HH:", ":ENABLE")},
      {"denied value rewritten with new code and time", "W:LL:", L"C:\\Tools\\Spy.DLL",
       {{L"c:\\tools\\spy.dll", L"A:HH:2001/01/01-01.01.01:DISABLE"}}, {}, false, L"c:\\tools\\spy.dll",
       Rec("W:LL:", ":DISABLE")},
      {":ENABLE among other text", "A:GG:", L"c:\\x\\spy.dll", {{L"c:\\x\\spy.dll", L"junk:ENABLEjunk"}}, {}, true,
       L"c:\\x\\spy.dll", Rec("A:GG:", ":ENABLE")},
      {"enable in small letters is a denial", "A:GG:", L"c:\\x\\spy.dll",
       {{L"c:\\x\\spy.dll", L"A:HH:2001/01/01-01.01.01:enable"}}, {}, false, L"c:\\x\\spy.dll",
       Rec("A:GG:", ":DISABLE")},
      {"empty value counts as none", "A:LL:", L"c:\\x\\spy.dll", {{L"c:\\x\\spy.dll", L""}}, {}, true,
       L"c:\\x\\spy.dll", Rec("A:LL:", ":ENABLE")},
      {"exe module attributed to the writer", "A:LL:", L"C:\\Apps\\Host.EXE", {},
       {{L"host.exe", L"c:\\tools\\injector.exe"}}, true, L"c:\\tools\\injector.exe", Rec("A:LL:", ":ENABLE")},
      {"writer already denied", "A:LL:", L"C:\\Apps\\Host.EXE",
       {{L"c:\\tools\\injector.exe", L"A:HH:2001/01/01-01.01.01:DISABLE"}},
       {{L"host.exe", L"c:\\tools\\injector.exe"}}, false, L"c:\\tools\\injector.exe", Rec("A:LL:", ":DISABLE")},
      {"dll module never attributed", "A:LL:", L"c:\\apps\\extra.dll", {},
       {{L"host.exe", L"c:\\tools\\injector.exe"}}, true, L"c:\\apps\\extra.dll", Rec("A:LL:", ":ENABLE")},
      {"three-character path", "A:HH:", L"a.b", {}, {}, true, L"a.b", Rec("A:HH:", ":ENABLE")},
      {"empty path is the unknown program", "W:MM:", L"", {}, {}, true, L"unknown program",
       Rec("W:MM:", ":ENABLE")},
      // Letters outside A to Z stay as they are, whatever the code page.
      {"path outside the code page", "A:HH:", L"C:\\\x0394\x03B5\x03BB\\\x9375 Spy.DLL", {}, {}, true,
       L"c:\\\x0394\x03B5\x03BB\\\x9375 spy.dll", Rec("A:HH:", ":ENABLE")},
      {"writer outside the code page", "A:LL:", L"C:\\Apps\\Host.EXE", {},
       {{L"host.exe", L"c:\\\x03A9\\\x9375.exe"}}, true, L"c:\\\x03A9\\\x9375.exe", Rec("A:LL:", ":ENABLE")},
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

TEST_F(RecordsTest, ProgramsDifferingOnlyOutsideTheCodePageKeepRecordsOfTheirOwn) {
  // In the 8-bit code page both paths read "c:\tools\?.dll".
  const std::wstring greek = L"c:\\tools\\\x03BB.dll", chinese = L"c:\\tools\\\x9375.dll";
  EXPECT_TRUE(CheckAndRecord("A:HH:", greek.c_str(), kFakeSources));
  WriteText(ListKeyPath, greek, L"A:HH:2001/01/01-01.01.01:DISABLE");
  EXPECT_EQ(LookupVerdict(greek), VerdictDenied);
  EXPECT_EQ(LookupVerdict(chinese), VerdictNotJudged);
  EXPECT_TRUE(CheckAndRecord("W:LL:", chinese.c_str(), kFakeSources));
  EXPECT_EQ(ReadText(ListKeyPath, chinese), Rec("W:LL:", ":ENABLE"));
  EXPECT_EQ(ReadText(ListKeyPath, greek), L"A:HH:2001/01/01-01.01.01:DISABLE");
  EXPECT_EQ(ValueCount(ListKeyPath), 2u);
}

TEST_F(RecordsTest, NoModulePathJudgesTheProcessExecutable) {
  g_exeName = L"ignored.exe";
  WriteText(InjectionMapKeyPath, L"ignored.exe", L"c:\\never\\used.exe");
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  EXPECT_TRUE(CheckAndRecord("A:GK:", nullptr, kFakeSources));
  EXPECT_EQ(ReadText(ListKeyPath, LowerAscii(path)), Rec("A:GK:", ":ENABLE"));
  EXPECT_FALSE(ReadText(ListKeyPath, L"c:\\never\\used.exe"));
}

TEST_F(RecordsTest, StoredFormsAreFixedSizeAndNulPadded) {
  StoreRecord(L"c:\\a\\b.dll", "A:HH:2007/03/05-09.07.02:DISABLE");
  auto record = ReadRawAnsi(ListKeyPath, "c:\\a\\b.dll");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->type, static_cast<DWORD>(REG_SZ));
  ASSERT_EQ(record->bytes.size(), RecordStoredBytes);
  EXPECT_EQ(record->bytes.substr(0, 32), "A:HH:2007/03/05-09.07.02:DISABLE");
  EXPECT_EQ(record->bytes.substr(32), std::string(RecordStoredBytes - 32, '\0'));

  StoreInjectionMapEntry(L"victim.exe", L"c:\\tools\\injector.exe");
  auto map = ReadRawAnsi(InjectionMapKeyPath, "victim.exe");
  ASSERT_TRUE(map);
  ASSERT_EQ(map->bytes.size(), InjectionMapStoredBytes);
  EXPECT_EQ(std::string(map->bytes.c_str()), "c:\\tools\\injector.exe");
  EXPECT_EQ(map->bytes.find_first_not_of('\0', 21), std::string::npos);

  // A path outside the code page has no 8-bit form: its field is 260 UTF-16 characters and the NUL.
  const std::wstring writer = L"c:\\\x03A9\\\x9375.exe";
  StoreInjectionMapEntry(L"\x9375.exe", writer);
  auto wide = ReadRaw(InjectionMapKeyPath, L"\x9375.exe");
  ASSERT_TRUE(wide);
  ASSERT_EQ(wide->bytes.size(), InjectionMapStoredBytes * sizeof(wchar_t));
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(wide->bytes.data())), writer);
}

namespace {

// What the library stored through the 8-bit calls before: the code page's bytes, NUL-padded to the field.
void StoreTheOldWay(const wchar_t* keyPath, const std::string& name, const std::string& text, size_t storedBytes) {
  std::string field(storedBytes, '\0');
  field.replace(0, text.size(), text);
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(field.data()), field.size());
  RegCloseKey(key);
}

}  // namespace

TEST_F(RecordsTest, CodePageNamesAndDataStayByteForByteWhatTheyWere) {
  // Names and paths that the code page holds exactly: plain ASCII, and a letter of the machine's own
  // code page above 127 (the first of a few candidates that it holds).
  std::wstring local;
  for (const wchar_t candidate : {L'\x00E9', L'\x03BB', L'\x0436', L'\x9375'}) {
    BOOL lossy = FALSE;
    char bytes[4];
    if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &candidate, 1, bytes, sizeof bytes, nullptr, &lossy) > 0 &&
        !lossy) {
      local = candidate;
      break;
    }
  }
  ASSERT_FALSE(local.empty()) << "code page " << GetACP();
  for (const std::wstring& folder : {std::wstring(L"Tools"), L"Caf" + local}) {
    const std::wstring key = L"c:\\" + LowerAscii(folder) + L"\\spy.dll";
    SCOPED_TRACE(std::string(key.begin(), key.end()));
    char ansiKey[MAX_PATH];
    ASSERT_GT(WideCharToMultiByte(CP_ACP, 0, key.c_str(), -1, ansiKey, MAX_PATH, nullptr, nullptr), 0);
    const std::string oldName = std::string("old ") + ansiKey, newName = ansiKey;
    const std::string record = "A:HH:2007/03/05-09.07.02:ENABLE";

    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanne");
    StoreTheOldWay(ListKeyPath, oldName, record, RecordStoredBytes);
    StoreTheOldWay(InjectionMapKeyPath, oldName, ansiKey, InjectionMapStoredBytes);
    StoreRecord(key, record);
    StoreInjectionMapEntry(key, key);

    for (const wchar_t* keyPath : {ListKeyPath, InjectionMapKeyPath}) {
      const auto before = ReadRawAnsi(keyPath, oldName), after = ReadRawAnsi(keyPath, newName);
      ASSERT_TRUE(before && after) << "the 8-bit name must find the value";
      EXPECT_EQ(after->type, before->type);
      EXPECT_EQ(after->bytes, before->bytes);
      const auto beforeWide = ReadRaw(keyPath, L"old " + key), afterWide = ReadRaw(keyPath, key);
      ASSERT_TRUE(beforeWide && afterWide);
      EXPECT_EQ(afterWide->bytes, beforeWide->bytes) << "the registry's own data";
    }
  }
}

TEST(RecordText, PaddedFieldCountsTheCodePagesBytes) {
  struct Case {
    const wchar_t* text;
    UINT codePage;
    size_t textLength, padding;  // in UTF-16 characters
  };
  const Case cases[] = {
      {L"abc", 1252, 3, 7},
      {L"caf\x00E9", 1252, 4, 6},
      {L"\x03BB.exe", 1253, 5, 5},   // Greek in the Greek code page: one byte
      {L"\x03BB.exe", 1252, 5, 5},   // no 8-bit form: counted in UTF-16 characters
      {L"\x9375.exe", 932, 5, 4},    // two bytes in a double-byte code page
      {L"\x9375.exe", 1252, 5, 5},
      {L"\x0101.exe", 1252, 5, 5},   // a look-alike ("a") is no exact form
      {L"", 1252, 0, 10},
      {L"abcdefghijklmnop", 1252, 10, 0},  // cut to the field
      {L"\x9375\x9375\x9375\x9375\x9375\x9375", 932, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.codePage) + " " + std::to_string(wcslen(c.text)));
    const std::wstring field = PaddedField(c.text, 11, c.codePage);
    EXPECT_EQ(field, std::wstring(c.text).substr(0, c.textLength) + std::wstring(c.padding, L'\0'));
  }
}

TEST_F(RecordsTest, ReadRegStringEdgeCases) {
  EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, ListKeyPath, L"missing key"), L"");

  WriteRaw(ListKeyPath, L"dword", REG_DWORD, std::string("\x01\x00\x00\x00", 4));
  EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, ListKeyPath, L"dword"), L"");
  EXPECT_EQ(LookupVerdict(L"dword"), VerdictNotJudged);

  const std::wstring longText(20000, L'x');
  WriteText(ListKeyPath, L"long", longText);
  EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, ListKeyPath, L"long"), longText);

  WriteRaw(ListKeyPath, L"unterminated", REG_SZ, std::string("a\0b\0c", 5));
  EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, ListKeyPath, L"unterminated"), L"ab");

  StoreTheOldWay(ListKeyPath, "old 8-bit record", "A:HH:2001/01/01-01.01.01:ENABLE", RecordStoredBytes);
  EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, ListKeyPath, L"old 8-bit record"), L"A:HH:2001/01/01-01.01.01:ENABLE");

  const std::wstring expand = L"%WINDIR%:ENABLE";
  WriteRaw(ListKeyPath, L"expand", REG_EXPAND_SZ,
           std::string(reinterpret_cast<const char*>(expand.c_str()), (expand.size() + 1) * sizeof(wchar_t)));
  EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, ListKeyPath, L"expand"), expand);
  EXPECT_EQ(LookupVerdict(L"expand"), VerdictAllowed);
}

TEST_F(RecordsTest, WriteRegStringCreatesKeysAndKeepsInnerNuls) {
  ASSERT_TRUE(
      WriteRegString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Orvanne\\Deep\\Er", L"v", std::wstring_view(L"a\0b", 3)));
  auto raw = ReadRawAnsi(L"SOFTWARE\\Orvanne\\Deep\\Er", "v");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->bytes, std::string("a\0b\0", 4));
  EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Orvanne\\Deep\\Er", L"v"), L"a");
}

TEST_F(RecordsTest, WrongTypedValueCountsAsNotJudgedAndIsReplaced) {
  WriteRaw(ListKeyPath, L"c:\\x\\spy.dll", REG_BINARY, "binary");
  EXPECT_TRUE(CheckAndRecord("A:HH:", L"c:\\x\\spy.dll", kFakeSources));
  auto raw = ReadRaw(ListKeyPath, L"c:\\x\\spy.dll");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->type, static_cast<DWORD>(REG_SZ));
}

TEST(RecordText, LowerAsciiChangesOnlyAToZ) {
  EXPECT_EQ(LowerAscii(L"C:\\Program Files\\\x00C4PFEL.EXE"), L"c:\\program files\\\x00C4pfel.exe");
  EXPECT_EQ(LowerAscii(L"\x0394\x0395\x039B\\\xFF21.EXE"), L"\x0394\x0395\x039B\\\xFF21.exe");
  EXPECT_EQ(LowerAscii(L"[]@^_`{}"), L"[]@^_`{}");
}

TEST(RecordText, DetectionTimeFormat) {
  SYSTEMTIME t{};
  t.wYear = 2026; t.wMonth = 12; t.wDay = 14; t.wHour = 23; t.wMinute = 59; t.wSecond = 0;
  EXPECT_EQ(FormatDetectionTime(t), "2026/12/14-23.59.00");
  t.wYear = 987; t.wMonth = 1; t.wDay = 2; t.wHour = 0; t.wMinute = 0; t.wSecond = 9;
  EXPECT_EQ(FormatDetectionTime(t), "0987/01/02-00.00.09");
}
