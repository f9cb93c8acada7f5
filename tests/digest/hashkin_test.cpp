// Hashkin.exe run as a real process under Wine: command lines and standard input against its output.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr char kEmptyMd5[] = "d41d8cd98f00b204e9800998ecf8427e";
constexpr char kAbcMd5[] = "900150983cd24fb0d6963f7d28e17f72";
// The default limit WaitForExit waits for the tool to end before it reports -1.
constexpr DWORD kTimeoutMs = 20000;

// The folder of the running test program, without the trailing backslash; Hashkin.exe and the
// testdata folder are found relative to it.
std::string ExeFolder() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of('\\'));
}

// Binary mode writes the text byte for byte, so "abc" stays three bytes; the temporary stream is
// closed at the end of the statement.
void WriteFileText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Reads until ReadFile fails or returns nothing, which on a pipe happens only once every write end
// is closed, the child's and the test's alike.
std::string ReadAll(HANDLE pipe) {
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  return text;
}

struct Pipe {
  HANDLE read = nullptr, write = nullptr;
  Pipe() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    CreatePipe(&read, &write, &inherit, 0);
  }
  ~Pipe() { CloseRead(); CloseWrite(); }
  void CloseRead() { if (read) CloseHandle(read); read = nullptr; }
  void CloseWrite() { if (write) CloseHandle(write); write = nullptr; }
};

// Hashkin started with pipes on all three standard streams; the test's own ends are not inherited.
class HashkinProcess {
 public:
  // With `outputBroken` nobody ever reads the output: its reading end is closed before the start.
  explicit HashkinProcess(const std::string& arguments, bool outputBroken = false) {
    // With the only read end gone before the start, every write the child makes to its output
    // fails.
    if (outputBroken) out_.CloseRead();
    // Without this the child would inherit the test's write end of its own input and would never
    // see its input end.
    SetHandleInformation(in_.write, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(out_.read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_.read, HANDLE_FLAG_INHERIT, 0);
    // The executable path is quoted so a folder with blanks stays one token; the arguments follow
    // verbatim.
    std::string commandLine = '"' + ExeFolder();
    commandLine += "\\Hashkin.exe\" ";
    commandLine += arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_.read;
    startup.hStdOutput = out_.write;
    startup.hStdError = err_.write;
    // CreateProcessA may write into the command line, so it gets the string's writable buffer;
    // inheritance is on so the three child ends pass over.
    started_ = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                              &process_);
    // The child's ends are closed in the test even after a failed start, so the output and error
    // pipes report their end as soon as the child exits.
    in_.CloseRead();
    out_.CloseWrite();
    err_.CloseWrite();
  }
  ~HashkinProcess() {
    if (!started_) return;
    // Ends a case that is still running, such as one that timed out, with exit code 99 before its
    // handles are closed.
    TerminateProcess(process_.hProcess, 99);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }

  bool started() const { return started_; }
  HANDLE handle() const { return process_.hProcess; }

  void SendInput(const std::string& text) {
    DWORD written = 0;
    WriteFile(in_.write, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
  void CloseInput() { in_.CloseWrite(); }

  // Reads one line of standard output while the input stays open.
  std::string ReadOutputLine() {
    // Reads one byte at a time, so nothing after the line feed is taken from the pipe; at the end
    // of output the partial text is returned.
    std::string line;
    char c;
    DWORD got = 0;
    while (line.find('\n') == std::string::npos && ReadFile(out_.read, &c, 1, &got, nullptr) && got == 1) line += c;
    return line;
  }
  std::string ReadOutput() { return ReadAll(out_.read); }
  std::string ReadErrors() { return ReadAll(err_.read); }

  // The exit code, or -1 if the process is still running after the time-out.
  long WaitForExit(DWORD timeoutMs = kTimeoutMs) {
    if (WaitForSingleObject(process_.hProcess, timeoutMs) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return static_cast<long>(code);
  }

 private:
  Pipe in_, out_, err_;
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

class HashkinTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    char temp[MAX_PATH];
    // The temporary folder path ends in a backslash, and the process id keeps parallel runs apart.
    GetTempPathA(MAX_PATH, temp);
    dir_ = std::string(temp) + "hashkin-test-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir_.c_str(), nullptr);
    CreateDirectoryA((dir_ + "\\sub").c_str(), nullptr);
    CreateDirectoryA((dir_ + "\\with blank").c_str(), nullptr);
    WriteFileText(dir_ + "\\empty.txt", "");
    WriteFileText(dir_ + "\\abc.txt", "abc");
    WriteFileText(dir_ + "\\with blank\\abc file.txt", "abc");
    WriteFileText(dir_ + "\\locked.txt", "abc");
    // Held open without sharing for the whole suite: unreadable for everyone else.
    locked_ = CreateFileA((dir_ + "\\locked.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  static void TearDownTestSuite() {
    // The lock is released first, since locked.txt cannot be deleted while it is held open without
    // sharing. Folders go last, the fixture folder itself after its sub-folders, because only
    // empty folders are removed.
    CloseHandle(locked_);
    for (const char* file : {"\\empty.txt", "\\abc.txt", "\\with blank\\abc file.txt", "\\locked.txt"})
      DeleteFileA((dir_ + file).c_str());
    for (const char* folder : {"\\sub", "\\with blank", ""}) RemoveDirectoryA((dir_ + folder).c_str());
  }

  static std::string dir_;
  static HANDLE locked_;
};
std::string HashkinTest::dir_;
HANDLE HashkinTest::locked_ = INVALID_HANDLE_VALUE;

struct Case {
  const char* what;
  std::string arguments;  // "@" stands for the fixture folder
  std::string input;
  std::string output;
};

TEST_F(HashkinTest, PrintsTheDigestLineForEachCommandLine) {
  const std::string crlf = "\r\n", abc = std::string(kAbcMd5) + crlf;
  const Case cases[] = {
      {"no argument", "", "\r\n", crlf},
      {"empty file", "@\\empty.txt", "\n", kEmptyMd5 + crlf},
      {"abc", "@\\abc.txt", "\n", abc},
      {"quoted path with a blank", "\"@\\with blank\\abc file.txt\"", "\n", abc},
      {"quotes inside an argument", "@\\\"with blank\"\\\"abc file\".txt", "\n", abc},
      {"further arguments ignored", "@\\abc.txt @\\empty.txt \"more words\"", "\n", abc},
      {"leading blanks and tabs", " \t @\\abc.txt", "\n", abc},
      {"input already at its end", "@\\abc.txt", "", abc},
      {"several input lines", "@\\abc.txt", "first\r\nsecond\r\n", abc},
      {"missing file", "@\\missing.txt", "\n", crlf},
      {"folder, backslash before the closing quote", "\"@\\sub\\\"", "\n", crlf},
      {"file held without sharing", "@\\locked.txt", "\n", crlf},
      {"device name", "NUL", "\n", crlf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string arguments = c.arguments;
    // Every "@" is replaced, so "@\abc.txt" becomes the fixture folder followed by "\abc.txt".
    for (size_t at; (at = arguments.find('@')) != std::string::npos;) arguments.replace(at, 1, dir_);
    HashkinProcess hashkin(arguments);
    ASSERT_TRUE(hashkin.started());
    // The input is written and closed before reading, because ReadOutput blocks until the tool has
    // ended and closed its output.
    hashkin.SendInput(c.input);
    hashkin.CloseInput();
    EXPECT_EQ(hashkin.ReadOutput(), c.output);
    EXPECT_EQ(hashkin.WaitForExit(), 0);
    EXPECT_EQ(hashkin.ReadErrors(), "");
  }
}

TEST_F(HashkinTest, LargeFileMatchesLinuxMd5sum) {
  const std::string fixtures = ExeFolder() + "\\..\\testdata\\digest\\";
  std::ifstream md5File(fixtures + "large.md5");
  // The first 32 characters are the digest; the rest of the md5sum line, such as the file name, is
  // ignored.
  std::string expected((std::istreambuf_iterator<char>(md5File)), {});
  ASSERT_GE(expected.size(), 32u) << "the build makes " << fixtures << "large.md5";
  HashkinProcess hashkin("\"" + fixtures + "large.bin\"");
  hashkin.CloseInput();
  EXPECT_EQ(hashkin.ReadOutput(), expected.substr(0, 32) + "\r\n");
  EXPECT_EQ(hashkin.WaitForExit(), 0);
}

TEST_F(HashkinTest, DigestArrivesBeforeTheInputLineAndTheToolWaitsForIt) {
  HashkinProcess hashkin(dir_ + "\\abc.txt");
  ASSERT_TRUE(hashkin.started());
  EXPECT_EQ(hashkin.ReadOutputLine(), std::string(kAbcMd5) + "\r\n");
  // A result of -1 after 300 ms means the tool is still running, waiting for a full input line.
  EXPECT_EQ(hashkin.WaitForExit(300), -1) << "ended before its input line";
  hashkin.SendInput("partial");
  EXPECT_EQ(hashkin.WaitForExit(300), -1) << "ended before the line feed";
  hashkin.SendInput(" line\r\n");
  EXPECT_EQ(hashkin.WaitForExit(), 0);
}

TEST_F(HashkinTest, BrokenOutputStreamIsReportedWithExitCodeOne) {
  // Writing the digest then fails. The tool must end with 1 and report on standard error, with
  // text of more than two characters that ends in CRLF.
  HashkinProcess hashkin(dir_ + "\\abc.txt", /*outputBroken=*/true);
  ASSERT_TRUE(hashkin.started());
  hashkin.CloseInput();
  EXPECT_EQ(hashkin.WaitForExit(), 1);
  const std::string report = hashkin.ReadErrors();
  EXPECT_GT(report.size(), 2u);
  EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
}

}  // namespace
