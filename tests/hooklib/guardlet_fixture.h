// Test side of the library tests: running guardlet_host.exe and sleepers under chosen names, and
// reading and writing the list and the injection map of the test's Wine prefix.
#pragma once
#include <windows.h>

#include <optional>
#include <string>

#include "orvanne_registry.h"

namespace guardlet_test {

inline constexpr char ListKey[] = "SOFTWARE\\Orvanne\\Varrow";
inline constexpr char MapKey[] = "SOFTWARE\\Orvanne\\PI";

// The folder of the test programs, with its trailing backslash.
std::string BinFolder();
std::string Lower(std::string text);
// A fresh empty folder bin\guardlet_fixtures\<name>\ (trailing backslash).
std::string FixtureFolder(const std::string& name);
// Copies a file from the bin folder into `folder` under `targetName`.
void CopyFromBin(const std::string& fileName, const std::string& folder, const std::string& targetName);
// A folder holding Guardlet.dll, guardlet_caller.dll and the host under `hostName`; returns the host's path.
std::string HostCopy(const std::string& folder, const std::string& hostName);

// Paths outside the code page: the 8-bit form of a text, and a host copy under a name of any letters.
std::wstring Widen(const std::string& text);
std::wstring WideHostCopy(const std::string& folder, const std::wstring& hostName);
// The list key's name of a program: its path with A to Z lower-cased.
std::wstring WideKey(std::wstring path);

using orvanne_registry::ClearOrvanne;
using orvanne_registry::DeleteValue;
using orvanne_registry::ReadBytes;
std::optional<std::string> ReadText(const char* keyPath, const std::string& name);  // up to the first NUL
void WriteText(const char* keyPath, const std::string& name, const std::string& text);
// The same through the wide calls, for names outside the code page.
std::optional<std::wstring> ReadWideText(const char* keyPath, const std::wstring& name);
void WriteWideText(const char* keyPath, const std::wstring& name, const std::string& text);

// A running guardlet_host.exe that has loaded the library, driven one command line at a time.
class Host {
 public:
  explicit Host(const std::string& exePath = BinFolder() + "guardlet_host.exe");
  explicit Host(const std::wstring& exePath);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The answer line, or "TIMEOUT" when none came within 20 s.
  std::string Do(const std::string& command);
  // Closes the host's input; the exit code, or STILL_ACTIVE when it did not end within the wait.
  DWORD WaitForExit(DWORD milliseconds);
  DWORD pid() const { return process_.dwProcessId; }

 private:
  PROCESS_INFORMATION process_{};
  HANDLE toHost_ = nullptr;
  HANDLE fromHost_ = nullptr;
  std::string pending_;
};

// A sleeping process started from an executable copy; ended when the object goes.
class Sleeper {
 public:
  explicit Sleeper(const std::string& exePath);
  explicit Sleeper(const std::wstring& exePath);
  ~Sleeper();
  Sleeper(const Sleeper&) = delete;
  Sleeper& operator=(const Sleeper&) = delete;
  DWORD pid() const { return process_.dwProcessId; }
  bool Running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }
  bool EndsWithin(DWORD milliseconds) const { return WaitForSingleObject(process_.hProcess, milliseconds) == WAIT_OBJECT_0; }

 private:
  PROCESS_INFORMATION process_{};
};

}  // namespace guardlet_test
