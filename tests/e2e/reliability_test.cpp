// The reliability suite: the real hook library loaded into and unloaded from every process of the
// prefix again and again, fed bad arguments, and hammered by eight threads while another process
// rewrites its list value. Counts come from the environment (scripts/reliability.sh sets them); each
// test prints its figures as "FIGURE <name>: <value>" lines for the script's table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "e2e_support.h"
#include "injection.h"

namespace e2e {
namespace {

// The module file name looked up in every process; also the name passed to the injection calls.
constexpr char Library[] = "Guardlet.dll";

// Gives the variable's value when it is a positive number; a missing variable, text that atol
// reads as 0 (such as "abc"), zero or a negative value all give `fallback`, so an empty setting
// never makes a test run zero rounds.
long Count(const char* variable, long fallback) {
  const char* text = getenv(variable);
  const long value = text ? atol(text) : 0;
  return value > 0 ? value : fallback;
}

void Figure(const char* name, long value) {
  // Flushed at once so that each figure line is in the output before anything the process prints
  // or does next.
  printf("FIGURE %s: %ld\n", name, value);
  fflush(stdout);
}

// Names each top-level window that does not answer within 5 s, with its class and process. Waits the
// whole 5 s instead of asking for the hung verdict, which fails at once for an idle thread that last
// asked for a message over 5 s ago and is busy elsewhere for a moment.
BOOL CALLBACK AskWindow(HWND window, LPARAM unanswered) {
  DWORD_PTR result = 0;
  // The second IsWindow drops a window destroyed during the wait, which also makes
  // SendMessageTimeoutA fail but does not count as unanswered.
  if (IsWindow(window) && !SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result) &&
      IsWindow(window)) {
    char className[128] = {};
    GetClassNameA(window, className, sizeof className);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    // Stays "?" when the owning process has ended by the time the list of processes is read.
    std::string owner = "?";
    for (const auto& [id, name] : AllProcesses())
      if (id == pid) owner = name;
    reinterpret_cast<std::vector<std::string>*>(unanswered)
        ->push_back(std::string(className) + " of " + owner + " (" + std::to_string(pid) + ")");
  }
  // TRUE keeps the enumeration going, so every top-level window is asked even after one fails.
  return TRUE;
}

std::vector<std::string> UnansweredWindows() {
  std::vector<std::string> unanswered;
  // Each silent window costs the full 5 s, so a call with several hung windows takes that many
  // times as long.
  EnumWindows(AskWindow, reinterpret_cast<LPARAM>(&unanswered));
  return unanswered;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  // Items are separated by ", "; an empty list gives "", which the tests compare against.
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

// A process of the prefix held open from the start, so that its way of ending can be read.
struct Watched {
  DWORD pid;
  std::string name;
  // Opened with SYNCHRONIZE so that a zero wait tells whether the process ended, and kept open so
  // that its exit code can still be read after it ends.
  HANDLE handle;
};

class Reliability : public testing::Test {
 protected:
  // Cleared on both sides, so records left by another test neither count here nor linger after.
  void SetUp() override { ClearOrvanne(); }
  void TearDown() override { ClearOrvanne(); }
};

TEST_F(Reliability, LoadingIntoAndFromEveryProcessAgainAndAgainLeavesEveryProcessRunningAndAnswering) {
  const long rounds = Count("SENTREL_RELIABILITY_LOADS", 10);
  std::vector<std::unique_ptr<Started>> responders;
  for (int i = 0; i < 3; ++i)
    responders.push_back(std::make_unique<Started>(CommandLine(BinFolder() + "e2e_responder.exe")));
  // All three responders must own a window before the process list is taken, so that they are
  // among the watched processes.
  ASSERT_TRUE(WaitFor([] {
    int windows = 0;
    for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, "E2eResponder", nullptr)) != nullptr;) ++windows;
    return windows == 3;
  }, 15000));
  // Only processes that can be opened are watched; the others are not checked for crashes.
  std::vector<Watched> running;
  for (const auto& [pid, name] : AllProcesses()) {
    if (HANDLE handle = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid))
      running.push_back({pid, name, handle});
  }

  long loaded = 0, crashed = 0, unanswered = 0;
  for (long round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round + 1));
    ASSERT_TRUE(injection::InjectLibrary(injection::INJECT_OWNER_ALL, Library, injection::INJECT_TIMEOUT_MS));
    const std::set<DWORD> holding = ProcessesHolding(Library);
    // A sum over all rounds: for example, 40 holders in each of 10 rounds gives 400.
    loaded += static_cast<long>(holding.size());
    EXPECT_TRUE(holding.count(GetCurrentProcessId()));
    for (const auto& responder : responders) EXPECT_TRUE(holding.count(responder->pid())) << responder->pid();
    EXPECT_EQ(Joined(UnansweredWindows()), "") << "with the library loaded";

    ASSERT_TRUE(injection::UnInjectLibrary(injection::INJECT_OWNER_ALL, Library, injection::INJECT_TIMEOUT_MS));
    std::string holders;
    EXPECT_TRUE(NoneHolds(Library, 10000, holders)) << "unloaded everywhere, but held by " << holders;
    // An ended process is counted once, its handle closed and it is dropped from the list, so
    // later rounds do not report it again.
    std::erase_if(running, [&](const Watched& process) {
      if (WaitForSingleObject(process.handle, 0) == WAIT_TIMEOUT) return false;
      ++crashed;
      DWORD code = 0;
      GetExitCodeProcess(process.handle, &code);
      ADD_FAILURE() << process.name << " (" << process.pid << ") is gone, exit code 0x" << std::hex << code;
      CloseHandle(process.handle);
      return true;
    });
    const std::vector<std::string> silent = UnansweredWindows();
    EXPECT_EQ(Joined(silent), "") << "after the unload";
    unanswered += static_cast<long>(silent.size());
  }
  for (const Watched& process : running) CloseHandle(process.handle);
  for (const auto& responder : responders) EXPECT_EQ(responder->Close(10000), 0u) << "a responder ends normally";
  Figure("processes loaded", loaded);
  // Processes gone and windows silent after an unload are reported together as crashes.
  Figure("crashes", crashed + unanswered);
}

TEST_F(Reliability, BadArgumentsGetTheRealRoutinesAnswersAndTheHostSurvives) {
  const long rounds = Count("SENTREL_RELIABILITY_ROUNDS", 5);
  const Outcome fed = RunToEnd(CommandLine(BinFolder() + "e2e_bad_args.exe", std::to_string(rounds)), 60000);
  EXPECT_EQ(fed.exitCode, 0u) << fed.output;
  EXPECT_NE(fed.output.find("done"), std::string::npos) << "the host ended early:\n" << fed.output;
  // `differing` starts at -1, so a missing "tried" line fails the check below instead of passing
  // as 0.
  long tried = 0, differing = -1;
  const size_t at = fed.output.find("tried ");
  if (at != std::string::npos) sscanf(fed.output.c_str() + at, "tried %ld differing %ld", &tried, &differing);
  EXPECT_GT(tried, 0);
  EXPECT_EQ(differing, 0) << fed.output;
  const auto record = ReadBytes(ListKey, Lower(BinFolder() + "e2e_bad_args.exe"));
  EXPECT_TRUE(record && WellFormedRecord(*record)) << "the calls went through the library's judging";
  Figure("bad inputs tried", tried);
  Figure("crashes", fed.output.find("done") == std::string::npos ? 1 : 0);
}

TEST_F(Reliability, EightThreadsAgainstAnotherProcessRewritingTheListLeaveOnlyWellFormedRecords) {
  const long calls = Count("SENTREL_RELIABILITY_CALLS", 3000);
  const std::string key = Lower(BinFolder() + "e2e_hammer.exe");
  const std::string rewrites[] = {StoredRecord("A:LL:2001/02/03-04.05.06:DISABLE"),
                                  StoredRecord("W:GK:2001/02/03-04.05.06:ENABLE")};
  Started hammer(CommandLine(BinFolder() + "e2e_hammer.exe", std::to_string(calls)));
  ASSERT_NE(hammer.handle(), nullptr);

  long checked = 0, malformed = 0, fromLibrary = 0;
  // Runs for as long as the hammer process lives, with the reads and rewrites racing its eight
  // threads.
  for (unsigned step = 0; hammer.Running(); ++step) {
    if (const auto bytes = ReadBytes(ListKey, key)) {
      ++checked;
      // A value that matches neither rewrite can only have been written by the library.
      if (*bytes != rewrites[0] && *bytes != rewrites[1]) ++fromLibrary;
      if (!WellFormedRecord(*bytes)) {
        ++malformed;
        ADD_FAILURE() << "malformed record of " << bytes->size() << " bytes: " << bytes->c_str();
      }
    }
    // Steps cycle through three actions: writing rewrites[0], writing rewrites[1], then deleting,
    // so the index is only ever 0 or 1.
    if (step % 3 == 2) DeleteValue(ListKey, key);
    else WriteBytes(ListKey, key, rewrites[step % 3]);
    // Sleeps 1 ms on every fourth step; the other steps only yield with Sleep(0).
    Sleep(step % 4 == 0 ? 1 : 0);
  }
  // The loop ended because the process stopped, so a zero wait already returns its final exit
  // code.
  EXPECT_EQ(hammer.WaitForExit(0), 0u) << "the hammered process ended normally";
  const auto names = ValueNames(ListKey);
  // Every value left in the list after the race must also be well formed, not only the hammer's
  // own value.
  for (const std::string& name : names) {
    const auto bytes = ReadBytes(ListKey, name);
    ++checked;
    EXPECT_TRUE(bytes && WellFormedRecord(*bytes)) << name << ": " << (bytes ? bytes->c_str() : "(gone)");
  }
  EXPECT_EQ(malformed, 0);
  EXPECT_GT(fromLibrary, 0) << "the library recorded the program again after its value was deleted";
  Figure("records checked", checked);
  Figure("crashes", hammer.WaitForExit(0) == 0 ? 0 : 1);
}

}  // namespace
}  // namespace e2e
