// Programs whose paths hold letters outside the code page: judged, recorded and mapped under their real
// paths, while paths inside the code page keep the names and data that the list always had.
#include "guardlet_records_expect.h"

using namespace guardlet_test;

namespace {

// A record as the 8-bit calls read it under a wide name: 101 bytes when read through the wide calls as
// 101 characters.
void ExpectWideRecord(const std::wstring& key, const std::string& code, const std::string& status) {
  const auto text = ReadWideText(ListKey, key);
  ASSERT_TRUE(text) << "no record under the wide name";
  const std::string narrow(text->begin(), text->end());
  EXPECT_TRUE(std::regex_match(narrow, std::regex(code + R"(\d{4}/\d\d/\d\d-\d\d\.\d\d\.\d\d)" + status))) << narrow;
}

// A letter above 127 that the machine's code page holds exactly, as a wide text; empty when none of a
// few candidates fits.
std::wstring CodePageLetter() {
  for (const wchar_t candidate : {L'\x00E9', L'\x03BB', L'\x0436', L'\x9375'}) {
    BOOL lossy = FALSE;
    char bytes[4];
    if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &candidate, 1, bytes, sizeof bytes, nullptr, &lossy) > 0 &&
        !lossy) {
      return std::wstring(1, candidate);
    }
  }
  return {};
}

}  // namespace

TEST_F(GuardletTest, ProgramsWhosePathsDifferOutsideTheCodePageAreJudgedApart) {
  // Through the code page both names read "spy?.exe"; they must not share one record.
  const std::string folder = FixtureFolder("wide");
  const std::wstring greekPath = WideHostCopy(folder, L"Spy\x03BB.exe");
  const std::wstring chinesePath = WideHostCopy(folder, L"Spy\x9375.exe");
  const std::wstring greekKey = WideKey(greekPath), chineseKey = WideKey(chinesePath);

  Host greek(greekPath), chinese(chinesePath);
  EXPECT_TRUE(greek.Do("hook A 13").ends_with(" 1"));
  ExpectWideRecord(greekKey, "A:LL:", ":ENABLE");

  // Denying one leaves the other not yet judged: it is recorded under its own name and keeps its hooks.
  WriteWideText(ListKey, greekKey, OldRecord(":DISABLE"));
  EXPECT_TRUE(chinese.Do("hook W 2").ends_with(" 1"));
  ExpectWideRecord(chineseKey, "W:HH:", ":ENABLE");
  EXPECT_TRUE(greek.Do("hook A 13").ends_with(" 0"));
  EXPECT_EQ(ReadWideText(ListKey, greekKey), Widen(OldRecord(":DISABLE")));

  // Key states go by the process's own executable, also outside the code page.
  ASSERT_EQ(greek.Do("setkbd 0x41"), "ok");
  ASSERT_EQ(chinese.Do("setkbd 0x41"), "ok");
  EXPECT_EQ(greek.Do("key K 0x41"), "0000");
  EXPECT_EQ(chinese.Do("key K 0x41"), "ff80");
}

TEST_F(GuardletTest, InjectionMapNamesAndPathsOutsideTheCodePage) {
  const std::string folder = FixtureFolder("widemap");
  const std::wstring writerPath = WideHostCopy(folder, L"\x041F\x0438\x0441.exe");
  const std::wstring targetPath = Widen(folder) + L"\x76EE\x6A19.exe";
  ASSERT_TRUE(CopyFileW(Widen(BinFolder() + "guardlet_sleeper.exe").c_str(), targetPath.c_str(), FALSE));
  {
    Sleeper target(targetPath);
    Host writer(writerPath);
    ASSERT_EQ(writer.Do("open " + std::to_string(target.pid())), "1");
    ASSERT_EQ(writer.Do("write " + std::to_string(target.pid())), "1");
  }
  EXPECT_EQ(ReadWideText(MapKey, L"\x76EE\x6A19.exe"), WideKey(writerPath));

  // A process of that name is attributed to the writer: the record goes under the writer's real path.
  const std::wstring targetHost = WideHostCopy(folder + "run\\", L"\x76EE\x6A19.exe");
  Host host(targetHost);
  EXPECT_TRUE(host.Do("hook A 13").ends_with(" 1"));
  ExpectWideRecord(WideKey(writerPath), "A:LL:", ":ENABLE");
  EXPECT_FALSE(ReadWideText(ListKey, WideKey(targetHost)));
}

TEST_F(GuardletTest, CodePagePathsKeepTheirEightBitNamesAndStoredSizes) {
  const std::wstring letter = CodePageLetter();
  ASSERT_FALSE(letter.empty()) << "code page " << GetACP();
  const std::string folder = FixtureFolder("codepage");
  const std::wstring hostPath = WideHostCopy(folder, L"Caf" + letter + L".exe");
  char narrowKey[MAX_PATH];
  ASSERT_GT(WideCharToMultiByte(CP_ACP, 0, WideKey(hostPath).c_str(), -1, narrowKey, MAX_PATH, nullptr, nullptr), 0);

  Host host(hostPath);
  EXPECT_TRUE(host.Do("hook A 2").ends_with(" 1"));
  ExpectRecord(narrowKey, "A:HH:", ":ENABLE");  // found by its 8-bit name, 101 bytes through the 8-bit calls

  const std::wstring targetPath = Widen(folder) + L"Target" + letter + L".exe";
  ASSERT_TRUE(CopyFileW(Widen(BinFolder() + "guardlet_sleeper.exe").c_str(), targetPath.c_str(), FALSE));
  Sleeper target(targetPath);
  ASSERT_EQ(host.Do("open " + std::to_string(target.pid())), "1");
  ASSERT_EQ(host.Do("write " + std::to_string(target.pid())), "1");
  char narrowTarget[MAX_PATH];
  ASSERT_GT(WideCharToMultiByte(CP_ACP, 0, (L"target" + letter + L".exe").c_str(), -1, narrowTarget, MAX_PATH,
                                nullptr, nullptr),
            0);
  const auto entry = ReadBytes(MapKey, narrowTarget);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->size(), 261u);
  EXPECT_EQ(std::string(entry->c_str()), narrowKey);
}
