// What the list window and about box tests share: the registry list seeded as the hook library writes
// it, a helper thread that answers message boxes (the null display has no user), message pumping and a
// recorder of the shell requests.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "application.h"
#include "list_shell_requests.h"

namespace list_test {

inline constexpr char ListKey[] = "SOFTWARE\\Orvanne\\Varrow";

inline void DeleteListKey() { RegDeleteTreeA(HKEY_LOCAL_MACHINE, ListKey); }

inline void SeedValue(const std::string& name, DWORD type, const std::vector<BYTE>& data) {
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, ListKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegSetValueExA(key, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
  RegCloseKey(key);
}

// A record stored as the hook library stores it: NUL bytes up to a field of 100 characters, then the NUL.
inline void SeedRecord(const std::string& name, const std::string& record) {
  std::vector<BYTE> data(101, 0);
  std::copy(record.begin(), record.end(), data.begin());
  SeedValue(name, REG_SZ, data);
}

inline void DeleteValue(const std::string& name) { RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, ListKey, name.c_str()); }

struct Stored {
  bool exists = false;
  DWORD type = REG_NONE;
  std::string bytes;  // every byte of the data, NULs included
};

inline Stored ReadStored(const std::string& name) {
  Stored stored;
  DWORD size = 0;
  if (RegGetValueA(HKEY_LOCAL_MACHINE, ListKey, name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &stored.type, nullptr,
                   &size) != ERROR_SUCCESS)
    return stored;
  stored.bytes.resize(size);
  HKEY key = nullptr;
  RegOpenKeyExA(HKEY_LOCAL_MACHINE, ListKey, 0, KEY_READ, &key);
  RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(stored.bytes.data()), &size);
  RegCloseKey(key);
  stored.exists = true;
  return stored;
}

// Handles the main thread's messages for a while.
inline void Pump(DWORD milliseconds) {
  DWORD start = GetTickCount();
  do {
    winui::App().ProcessMessages();
    Sleep(5);
  } while (GetTickCount() - start < milliseconds);
}

// Watches for message boxes of this process from a thread of its own, remembers each box's caption and
// text, runs `onBox` while the box is open and presses OK.
class MessageBoxAnswerer {
 public:
  explicit MessageBoxAnswerer(std::function<void()> onBox = {}) : onBox_(std::move(onBox)) {
    worker_ = std::thread([this] { Run(); });
  }
  ~MessageBoxAnswerer() {
    stop_ = true;
    worker_.join();
  }
  int Count() const { return count_; }
  std::string caption, text;

 private:
  void Run() {
    while (!stop_) {
      EnumWindows(AnswerBox, reinterpret_cast<LPARAM>(this));
      Sleep(20);
    }
  }
  static BOOL CALLBACK AnswerBox(HWND hwnd, LPARAM param) {
    auto* self = reinterpret_cast<MessageBoxAnswerer*>(param);
    char className[32] = {};
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    GetClassNameA(hwnd, className, sizeof className);
    if (pid != GetCurrentProcessId() || std::string(className) != "#32770" || !IsWindowVisible(hwnd)) return TRUE;
    char buffer[1024] = {};
    GetWindowTextA(hwnd, buffer, sizeof buffer);
    self->caption = buffer;
    GetDlgItemTextA(hwnd, 0xFFFF, buffer, sizeof buffer);
    self->text = buffer;
    if (self->onBox_) self->onBox_();
    PostMessageA(hwnd, WM_COMMAND, IDOK, 0);
    ++self->count_;
    while (IsWindow(hwnd)) Sleep(10);
    return FALSE;
  }
  std::function<void()> onBox_;
  std::atomic<bool> stop_{false};
  std::atomic<int> count_{0};
  std::thread worker_;
};

// Takes the shell's place for its lifetime and keeps what was asked of it.
class ShellRecorder {
 public:
  ShellRecorder() {
    ShellRequestSeam = [this](const ShellRequest& request) { requests.push_back(request); };
  }
  ~ShellRecorder() { ShellRequestSeam = nullptr; }
  std::vector<ShellRequest> requests;
};

inline std::string OwnPath() {
  char path[MAX_PATH];
  return std::string(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
}

}  // namespace list_test
