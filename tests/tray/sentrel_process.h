// Runs copies of Sentrel.exe from a scratch folder of their own, beside stand-ins for the hook library
// and Procsift, and watches what they do.
#pragma once
#include <windows.h>

#include <string>

class SentrelProcess {
 public:
  // A fresh folder bin\tray-scratch\<name> with Sentrel.exe, Procsift.exe and, when withLibrary, a
  // stand-in Guardlet.dll.
  SentrelProcess(const std::string& name, bool withLibrary);
  ~SentrelProcess();

  bool Start();
  DWORD ProcessId() const { return info_.dwProcessId; }
  // Waits for the end of the last started copy; its exit code, or STILL_ACTIVE on time-out.
  DWORD WaitForExit(DWORD timeoutMs);
  std::string File(const std::string& name) const { return folder_ + "\\" + name; }
  bool Exists(const std::string& name) const;

  // Ends copies that an earlier, broken run left behind: they would answer in place of a new one.
  static void EndLeftovers();
  // The running tray window, once it shows within the time-out.
  static HWND WaitForTrayWindow(DWORD timeoutMs);
  static int CountTrayWindows();

 private:
  std::string folder_;
  PROCESS_INFORMATION info_{};
};

// Polls a condition for up to timeoutMs.
template <typename Pred>
bool WaitFor(Pred condition, DWORD timeoutMs) {
  for (DWORD start = GetTickCount(); !condition(); Sleep(25))
    if (GetTickCount() - start > timeoutMs) return false;
  return true;
}

// The settings value, or "(missing)".
std::string ReadShowPopup();
void SetShowPopup(const char* value);  // nullptr deletes the settings key
