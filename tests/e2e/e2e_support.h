// Shared by the end-to-end tests: running programs and reading their output, which processes hold a
// module, the product installed in a folder of its own, the guard service under the prefix's service
// control manager, the tray application, and the registry list.
#pragma once
#include <windows.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "orvanne_registry.h"

namespace e2e {

inline constexpr char ListKey[] = "SOFTWARE\\Orvanne\\Varrow";
inline constexpr char MapKey[] = "SOFTWARE\\Orvanne\\PI";
// Where the tests install the product, as the README tells a user to.
inline constexpr char ProductFolder[] = "C:\\Program Files\\Sentrel";

// The folder of the test programs, with its trailing backslash.
std::string BinFolder();
std::string Lower(std::string text);
// A command line that runs `program` (a full path, quoted here) with `arguments`.
std::string CommandLine(const std::string& program, const std::string& arguments = "");

// Whether 32-bit programs run here: a 64-bit system with its 32-bit subsystem (a Wine prefix made with
// 32-bit support, on a kernel that runs 32-bit code).
bool Runs32BitPrograms();

template <typename Condition>
bool WaitFor(Condition condition, DWORD timeoutMs) {
  for (DWORD start = GetTickCount(); !condition(); Sleep(25))
    if (GetTickCount() - start > timeoutMs) return false;
  return true;
}

struct Outcome {
  DWORD exitCode = STILL_ACTIVE;  // STILL_ACTIVE: did not start, or ended by force after the time-out
  std::string output;             // standard output and standard error
};
// Runs a command line to its end and collects what it printed.
Outcome RunToEnd(const std::string& commandLine, DWORD timeoutMs = 30000);

// A program started in the background (not one of the product's, which refuse to be ended by force):
// closed on destruction if it still runs.
class Started {
 public:
  explicit Started(const std::string& commandLine);
  ~Started();  // Close(5000), then ends it by force
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  DWORD pid() const { return info_.dwProcessId; }
  HANDLE handle() const { return info_.hProcess; }
  bool Running() const { return WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }
  // The exit code, or STILL_ACTIVE when it did not end within the wait.
  DWORD WaitForExit(DWORD timeoutMs) const;
  // Asks its top-level windows to close; the exit code as WaitForExit gives it.
  DWORD Close(DWORD timeoutMs) const;

 private:
  PROCESS_INFORMATION info_{};
};

std::vector<DWORD> ProcessesNamed(const std::string& exeName);
// Every running process, by id, with its executable name.
std::vector<std::pair<DWORD, std::string>> AllProcesses();
bool Alive(DWORD pid);
// The processes that have a module of this file name (case ignored) loaded, of either bitness.
std::set<DWORD> ProcessesHolding(const std::string& moduleFileName);
bool Holds(DWORD pid, const std::string& moduleFileName);
// Whether every process that holds the library (as this process holds it) has taken over a load of the
// loader with that process id: that loader's loading is done, nothing of it is in flight.
bool HandedOverEverywhere(DWORD loaderPid, const std::string& libraryFile);
// True once no process holds the module, within the wait; otherwise lists those that do in `holders`.
bool NoneHolds(const std::string& moduleFileName, DWORD timeoutMs, std::string& holders);

// Copies the deliverables (the 32-bit library and its loader into the x86 sub-folder, and a stand-in
// for Procsift, which the tray application starts) into ProductFolder. Returns false when a file could
// not be put in place.
bool InstallProductFiles();
// Copies a test program of the bin folder (a path below it, such as "x86\\name.exe") into `folder`
// (made when missing) under its own file name; its new path.
std::string CopyProgram(const std::string& fileName, const std::string& folder);

// The guard service, installed from ProductFolder with its own switches and run by the prefix's
// service control manager.
namespace service {
bool Install();
bool Start();  // true once the service runs
bool Stop();   // true once the service has stopped
void Remove(); // stops and uninstalls whatever an earlier run left behind
DWORD ProcessId();
}  // namespace service

// The tray application started from ProductFolder.
namespace tray {
bool Start(DWORD timeoutMs = 20000);  // true once its tray window exists
HWND Window();
DWORD ProcessId();
// Ends it with message 1033, as its Exit command does; true once its process is gone.
bool Exit(DWORD timeoutMs = 20000);
}  // namespace tray

using orvanne_registry::ClearOrvanne;
using orvanne_registry::DeleteValue;
using orvanne_registry::ReadBytes;
std::vector<std::string> ValueNames(const char* keyPath);
void WriteBytes(const char* keyPath, const std::string& name, const std::string& bytes);
bool KeyExists(const char* keyPath);

// A stored detection record as the hook library writes it: 101 bytes of text, NUL-filled, with a known
// code, a detection time of the right form and a known status.
bool WellFormedRecord(const std::string& bytes);
// The stored form of a record text (NUL-filled to 101 bytes).
std::string StoredRecord(const std::string& text);

}  // namespace e2e
