// INI load, run and device lines: classification, the toggle byte for byte, and the safe rewrite of a
// real file (never lost, no ".new" left behind).
#include <gtest/gtest.h>
#include <windows.h>

#include <sddl.h>

#include <vector>

#include "ini_lines.h"

using namespace bootwise;
using namespace std::string_literals;

namespace {

// IniLineText trims blanks and a trailing CR and lowercases; ClassifyIniLine calls a line Active
// when it starts with load, run or device, Commented when a single semicolon sits right before one
// of them, and Other otherwise.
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

// The rewrite ends every line with CRLF, a final unterminated line included, while empty or
// blank-line-only text comes back unchanged. Matching compares the lowered text, so both "run=a"
// and "RUN=A" switch.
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

// Each test gets a fresh Win.ini with two active lines, a commented device line, and a "; load=no"
// line that is no row.
class IniFile : public ::testing::Test {
 protected:
  const std::string folder = "C:\\bootwise-ini";
  const std::string path = folder + "\\Win.ini";
  void SetUp() override {
    CreateDirectoryA(folder.c_str(), nullptr);
    Write(path, "[windows]\r\nload=\r\n  Run=C:\\Tools\\Tray.exe\r\n;device=x.386\r\n; load=no\r\n"s);
  }
  // Attributes are cleared first because DeleteFileA fails on a read-only file; a leftover .new is
  // removed so one failed test doesn't disturb the next.
  void TearDown() override {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
    DeleteFileA((path + ".new").c_str());
    RemoveDirectoryA(folder.c_str());
  }
  // CREATE_ALWAYS truncates an existing file; errors go unchecked here, so a failed write shows up
  // later as wrong content.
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

  // The caption is the lowered line text and is what ToggleIniLine searches for; the file keeps
  // the line's own case and leading blanks.
  ASSERT_TRUE(ToggleIniLine(path, rows[1].caption, false));
  EXPECT_EQ(ReadWholeFile(path), "[windows]\r\nload=\r\n  ;Run=C:\\Tools\\Tray.exe\r\n;device=x.386\r\n; load=no\r\n"s);
  // The rewrite goes through path + ".new", which must be gone once the toggle succeeds.
  EXPECT_FALSE(Exists(path + ".new"));
  EXPECT_FALSE(LoadIniRows(path)[1].checked);
}

// The file's security descriptor (owner, group, access list) as text.
std::string SecurityOf(const std::string& file) {
  // Owner, group and DACL are both requested and converted, so two files' texts match only when
  // all three parts agree.
  constexpr SECURITY_INFORMATION kParts = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD size = 0;
  // The first call, with no buffer, only asks for the size; a zero size means the file couldn't be
  // read and yields "unreadable".
  GetFileSecurityA(file.c_str(), kParts, nullptr, 0, &size);
  std::vector<BYTE> descriptor(size);
  if (!size || !GetFileSecurityA(file.c_str(), kParts, descriptor.data(), size, &size)) return "unreadable";
  LPSTR text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor.data(), SDDL_REVISION_1, kParts, &text, nullptr))
    return "unconvertible";
  std::string result = text;
  LocalFree(text);
  return result;
}

// The SID of the user this test runs as, as text.
std::string OwnSid() {
  HANDLE token = nullptr;
  // TokenUser is read in two calls, size first; if conversion fails text stays null and an empty
  // string comes back, which the caller asserts against.
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> user(size);
  GetTokenInformation(token, TokenUser, user.data(), size, &size);
  CloseHandle(token);
  LPSTR text = nullptr;
  ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text);
  std::string sid = text ? text : "";
  LocalFree(text);
  return sid;
}

TEST_F(IniFile, TheRewrittenFileKeepsItsAttributesAndSecurity) {
  // Hidden and system as Win.ini often is, hidden alone, system alone, and a file whose read-only flag
  // was cleared. Each gets an access list of its own (one that Wine, too, keeps) that the replacement
  // must carry on.
  const std::string me = OwnSid();
  ASSERT_FALSE(me.empty());
  struct Case {
    DWORD attributes;
    std::string access;
  } cases[] = {
      {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE, "D:P(A;;FA;;;SY)(A;;FA;;;" + me + ")"},
      {FILE_ATTRIBUTE_HIDDEN, "D:P(A;;FA;;;" + me + ")"},
      {FILE_ATTRIBUTE_SYSTEM, "D:P(A;;FA;;;" + me + ")(A;;FA;;;BA)"},
      {FILE_ATTRIBUTE_ARCHIVE, "D:P(A;;FA;;;" + me + ")(A;;FR;;;BU)"},
  };
  // A freshly written file shows the folder's default security; each case must differ from it, so
  // a matching result proves the rewrite carried the file's own list over instead of getting the
  // default again.
  const std::string plain = folder + "\\plain.ini";
  Write(plain, "");
  const std::string plainSecurity = SecurityOf(plain);
  DeleteFileA(plain.c_str());
  for (const Case& c : cases) {
    Write(path, "[windows]\r\nrun=a.exe\r\n"s);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(c.access.c_str(), SDDL_REVISION_1, &descriptor,
                                                                    nullptr));
    ASSERT_TRUE(SetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, descriptor)) << c.access;
    LocalFree(descriptor);
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));  // read-only, then cleared
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), c.attributes));
    const std::string security = SecurityOf(path);
    ASSERT_NE(security, plainSecurity) << c.access << ": the file has an access list of its own";

    // std::hex prints the failing case's attributes as flags.
    ASSERT_TRUE(ToggleIniLine(path, "run=a.exe", false)) << std::hex << c.attributes;
    EXPECT_EQ(ReadWholeFile(path), "[windows]\r\n;run=a.exe\r\n"s);
    // Changed content marks the file for the next backup, as any write does.
    EXPECT_EQ(GetFileAttributesA(path.c_str()), c.attributes | FILE_ATTRIBUTE_ARCHIVE) << std::hex << c.attributes;
    EXPECT_EQ(SecurityOf(path), security) << c.access;
    EXPECT_FALSE(Exists(path + ".new"));
    // Normal attributes again, so the next case's Write can overwrite the file.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST_F(IniFile, AReadOnlyOrLockedFileIsLeftIntact) {
  // The content before any attempt; every failed toggle below must leave exactly this.
  const std::string original = *ReadWholeFile(path);
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
  // A read-only file makes the toggle fail with the content untouched and no .new created.
  EXPECT_FALSE(ToggleIniLine(path, "load=", false));
  EXPECT_EQ(ReadWholeFile(path), original);
  EXPECT_FALSE(Exists(path + ".new"));
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);

  // Share mode 0 allows no other open at all, so the toggle cannot even read the file.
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

  // A missing file fails without creating a .new beside it.
  EXPECT_FALSE(ToggleIniLine(folder + "\\Missing.ini", "load=", false));
  EXPECT_FALSE(Exists(folder + "\\Missing.ini.new"));
}

}  // namespace
