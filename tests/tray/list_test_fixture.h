// What the list window and about box tests share: the registry list seeded as the hook library writes
// it, message pumping and a recorder of the shell requests.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "application.h"
#include "list_shell_requests.h"
#include "message_box.h"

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

// The same under a name outside the code page, through the wide calls: 101 characters of data.
inline void SeedWideRecord(const std::wstring& name, const std::string& record) {
  std::wstring data(101, L'\0');
  std::copy(record.begin(), record.end(), data.begin());
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, ListKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                 static_cast<DWORD>(data.size() * sizeof(wchar_t)));
  RegCloseKey(key);
}

// Every character of a value's data through the wide calls, NULs included; none when it is missing.
inline std::optional<std::wstring> ReadWideStored(const std::wstring& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ListKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  std::optional<std::wstring> result;
  DWORD size = 0;
  if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    std::wstring data(size / sizeof(wchar_t), L'\0');
    if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size) ==
        ERROR_SUCCESS)
      result = data;
  }
  RegCloseKey(key);
  return result;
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
