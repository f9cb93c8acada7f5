// INI load, run and device lines: classification, the toggle byte for byte, and the safe rewrite of a
// real file (never lost, no ".new" left behind).
#include <gtest/gtest.h>
#include <windows.h>

#include "ini_lines.h"

using namespace bootwise;
using namespace std::string_literals;

namespace {

TEST(IniLines, ClassifiesLineTexts) {
  struct Case {
    std::string line, text;
    IniLineKind kind;
  } cases[] = {
      {"  Run=C:\\Tools\\Tray.exe", "run=c:\\tools\\tray.exe", IniLineKind::Active},
      {"load=x.exe\r", "load=x.exe", IniLineKind::Active},
      {"DEVICE=x.386", "device=x.386", IniLineKind::Active},
      {";device=x.386", ";device=x.386", IniLineKind::Commented},
      {"\t;Load=Y.EXE ", ";load=y.exe", IniLineKind::Commented},
      {"runtime=1", "runtime=1", IniLineKind::Active},  // a word at the start is enough
      {"; load=x.exe", "; load=x.exe", IniLineKind::Other},
      {";;run=x", ";;run=x", IniLineKind::Other},
      {"[load]", "[load]", IniLineKind::Other},
      {"shell=explorer.exe", "shell=explorer.exe", IniLineKind::Other},
      {"", "", IniLineKind::Other},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IniLineText(c.line), c.text) << c.line;
    EXPECT_EQ(ClassifyIniLine(IniLineText(c.line)), c.kind) << c.line;
  }
}

TEST(IniLines, ToggleChangesOnlyTheSemicolonOfMatchingLines) {
  struct Case {
    std::string before, lineText;
    bool activate;
    std::string after;
  } cases[] = {
      {"[windows]\r\n  Run=C:\\Tools\\Tray.exe\r\nLoad=\r\n"s, "run=c:\\tools\\tray.exe", false,
       "[windows]\r\n  ;Run=C:\\Tools\\Tray.exe\r\nLoad=\r\n"s},
      {"[386Enh]\n;device=X.386\nother\n"s, ";device=x.386", true, "[386Enh]\r\ndevice=X.386\r\nother\r\n"s},
      {"run=a\r\nRUN=A\r\nrun=b"s, "run=a", false, ";run=a\r\n;RUN=A\r\nrun=b\r\n"s},  // duplicates both switch
      {"x\0y\x1Az\nrun=a\n"s, "run=a", false, "x\0y\x1Az\r\n;run=a\r\n"s},  // NUL and Ctrl-Z are just bytes
      {""s, "run=a", false, ""s},
      {"\r\n\r\n"s, "run=a", false, "\r\n\r\n"s},
  };
  for (const Case& c : cases) EXPECT_EQ(ToggledIniText(c.before, c.lineText, c.activate), c.after) << c.before;
}

class IniFile : public ::testing::Test {
 protected:
  const std::string folder = "C:\\bootwise-ini";
  const std::string path = folder + "\\Win.ini";
  void SetUp() override {
    CreateDirectoryA(folder.c_str(), nullptr);
    Write(path, "[windows]\r\nload=\r\n  Run=C:\\Tools\\Tray.exe\r\n;device=x.386\r\n; load=no\r\n"s);
  }
  void TearDown() override {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
    DeleteFileA((path + ".new").c_str());
    RemoveDirectoryA(folder.c_str());
  }
  static void Write(const std::string& file, const std::string& bytes) {
    HANDLE handle = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written;
    WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(handle);
  }
  static bool Exists(const std::string& file) { return GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES; }
};

TEST_F(IniFile, ListsAndTogglesThroughTheRewriteFile) {
  std::vector<IniRow> rows = LoadIniRows(path);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].caption, "load=");
  EXPECT_EQ(rows[1].caption, "run=c:\\tools\\tray.exe");
  EXPECT_TRUE(rows[1].checked);
  EXPECT_EQ(rows[2].caption, ";device=x.386");
  EXPECT_FALSE(rows[2].checked);

  ASSERT_TRUE(ToggleIniLine(path, rows[1].caption, false));
  EXPECT_EQ(ReadWholeFile(path), "[windows]\r\nload=\r\n  ;Run=C:\\Tools\\Tray.exe\r\n;device=x.386\r\n; load=no\r\n"s);
  EXPECT_FALSE(Exists(path + ".new"));
  EXPECT_FALSE(LoadIniRows(path)[1].checked);
}

TEST_F(IniFile, AReadOnlyOrLockedFileIsLeftIntact) {
  const std::string original = *ReadWholeFile(path);
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(ToggleIniLine(path, "load=", false));
  EXPECT_EQ(ReadWholeFile(path), original);
  EXPECT_FALSE(Exists(path + ".new"));
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);

  HANDLE lock = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(ToggleIniLine(path, "load=", false));
  EXPECT_FALSE(Exists(path + ".new"));
  CloseHandle(lock);
  EXPECT_EQ(ReadWholeFile(path), original);

  // Locked for writing and deleting but readable: the replacement fails and the new file goes again.
  lock = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_FALSE(ToggleIniLine(path, "load=", false));
  EXPECT_FALSE(Exists(path + ".new"));
  CloseHandle(lock);
  EXPECT_EQ(ReadWholeFile(path), original);

  EXPECT_FALSE(ToggleIniLine(folder + "\\Missing.ini", "load=", false));
  EXPECT_FALSE(Exists(folder + "\\Missing.ini.new"));
}

}  // namespace
