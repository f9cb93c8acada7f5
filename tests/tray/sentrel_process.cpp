#include "sentrel_process.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// GetModuleFileNameA returns the number of characters copied, which becomes the string length;
// cutting at the last backslash turns C:\b\t.exe into C:\b.
std::string ProgramFolder() {
  char path[MAX_PATH];
  std::string folder(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
  return folder.substr(0, folder.find_last_of('\\'));
}

std::string FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void Copy(const std::string& from, const std::string& to) {
  // A copy left from an earlier run may still be loaded somewhere: usable only if it is the same build.
  if (!CopyFileA(from.c_str(), to.c_str(), FALSE) && FileBytes(from) != FileBytes(to))
    throw std::runtime_error("cannot copy " + from + " (an older copy is still in use)");
}

constexpr char kSettings[] = "SOFTWARE\\Orvanne\\Settings";

// Class names are compared case-insensitively; returning TRUE keeps the enumeration going over
// every top-level window.
BOOL CALLBACK CountTrayWindow(HWND hwnd, LPARAM count) {
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  if (lstrcmpiA(name, "TfrmTray") == 0) ++*reinterpret_cast<int*>(count);
  return TRUE;
}

}  // namespace

void SentrelProcess::EndLeftovers() {
  // Repeats while such a window exists, waiting up to 10 s for each process to end so that its
  // window is gone before the next search; a process that cannot be opened stops the loop instead
  // of spinning on it.
  for (HWND tray; (tray = FindWindowA("TfrmTray", "Sentrel")) != nullptr;) {
    DWORD pid = 0;
    GetWindowThreadProcessId(tray, &pid);
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (!process) break;
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 10000);
    CloseHandle(process);
  }
}

SentrelProcess::SentrelProcess(const std::string& name, bool withLibrary) {
  std::string bin = ProgramFolder();
  CreateDirectoryA((bin + "\\tray-scratch").c_str(), nullptr);
  folder_ = bin + "\\tray-scratch\\" + name;
  CreateDirectoryA(folder_.c_str(), nullptr);
  // Removes the marker left by an earlier run, so Exists("procsift.ran") reflects only this run.
  DeleteFileA(File("procsift.ran").c_str());
  Copy(bin + "\\Sentrel.exe", File("Sentrel.exe"));
  Copy(bin + "\\tray_standin_procsift.exe", File("Procsift.exe"));
  if (withLibrary) Copy(bin + "\\tray_standin_guardlet.dll", File("Guardlet.dll"));
  else DeleteFileA(File("Guardlet.dll").c_str());
}

SentrelProcess::~SentrelProcess() {
  if (info_.hProcess) {
    // A zero time-out only tells whether the copy is still running.
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
      // A test that failed half-way: end the copy the regular way, so it unloads the library.
      if (HWND tray = FindWindowA("TfrmTray", "Sentrel")) SendMessageTimeoutA(tray, 1033, 0, 0, SMTO_BLOCK, 10000, nullptr);
      // Forced termination comes only after a 10 s grace period for the message above to take
      // effect.
      if (WaitForSingleObject(info_.hProcess, 10000) == WAIT_TIMEOUT) TerminateProcess(info_.hProcess, 1);
    }
    CloseHandle(info_.hProcess);
    CloseHandle(info_.hThread);
  }
}

bool SentrelProcess::Start() {
  if (info_.hProcess) {
    CloseHandle(info_.hProcess);
    CloseHandle(info_.hThread);
  }
  // Reset so that ProcessId and WaitForExit refer to this start; if CreateProcessA fails they see
  // zeros.
  info_ = {};
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  std::string command = File("Sentrel.exe");
  // Quotes keep spaces in the folder path from splitting the command line; the scratch folder also
  // becomes the working directory.
  command.insert(command.begin(), '"');
  command.push_back('"');
  return CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder_.c_str(), &startup,
                        &info_) != FALSE;
}

DWORD SentrelProcess::WaitForExit(DWORD timeoutMs) {
  // STILL_ACTIVE is the result both on a time-out and when the wait fails.
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(info_.hProcess, timeoutMs) == WAIT_OBJECT_0) GetExitCodeProcess(info_.hProcess, &code);
  return code;
}

bool SentrelProcess::Exists(const std::string& name) const {
  return GetFileAttributesA(File(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

HWND SentrelProcess::WaitForTrayWindow(DWORD timeoutMs) {
  HWND tray = nullptr;
  // The lambda stores the handle on every poll, so the function returns the last window found, or
  // null on a time-out.
  WaitFor([&] { return (tray = FindWindowA("TfrmTray", "Sentrel")) != nullptr; }, timeoutMs);
  return tray;
}

int SentrelProcess::CountTrayWindows() {
  int count = 0;
  EnumWindows(CountTrayWindow, reinterpret_cast<LPARAM>(&count));
  return count;
}

std::string ReadShowPopup() {
  char value[64] = {};
  DWORD size = sizeof value;
  // The value buffer is 64 bytes, so a longer value fails the read and is reported the same way as
  // a missing one.
  if (RegGetValueA(HKEY_LOCAL_MACHINE, kSettings, "ShowPopup", RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
    return "(missing)";
  return value;
}

void SetShowPopup(const char* value) {
  // The whole settings key is deleted first, so each test starts with a key holding only
  // ShowPopup, or with no key at all.
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, kSettings);
  if (value)
    RegSetKeyValueA(HKEY_LOCAL_MACHINE, kSettings, "ShowPopup", REG_SZ, value, static_cast<DWORD>(strlen(value) + 1));
}
