// The startup locations of the test prefix set to a known state for a test, and put back afterwards:
// the eight Run keys, both startup folders, the keyboard filter value and the two INI files.
#pragma once
#include <windows.h>
#include <shlobj.h>

#include <optional>
#include <string>

#include "keyboard_filters.h"
#include "registry_fixture.h"
#include "startup_folder.h"

// Constructing it wipes every startup location and saves only the two INI files. The destructor
// wipes the locations again, resets the filter value and puts the INI files back. So Run values
// and folder contents that were there before a test are not brought back.
class StartupMachine {
 public:
  // The real startup folders: the shell keeps the Shell Folders values pointing at them.
  const std::wstring userFolder = ShellFolder(CSIDL_STARTUP);
  const std::wstring commonFolder = ShellFolder(CSIDL_COMMON_STARTUP);
  // A scratch directory for programs that shortcuts point to. It is emptied with the startup
  // folders, but the directory itself stays.
  const std::wstring tools = L"C:\\bootwise-machine";
  // Full paths of the two INI files in the Windows directory, set by the constructor.
  std::string systemIni, winIni;

  StartupMachine() {
    using namespace testing_registry;
    // Two hives times four key names give the eight Run locations, each deleted with its subkeys.
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
      for (const wchar_t* key : {L"Run", L"Run_Bak", L"RunServices", L"RunServices_Bak"})
        DeleteTree(hive, std::wstring(kVersionKey) + key);
    CreateDirectoryW(tools.c_str(), nullptr);
    for (const std::wstring& folder : {userFolder, commonFolder, tools}) Empty(folder);
    // The length 10 keeps both NULs that REG_MULTI_SZ needs: eight characters of kbdclass, the
    // string's NUL and the list's closing NUL. Building the string from a plain char pointer would
    // stop at the first NUL.
    SetFilters(std::string("kbdclass\0\0", 10));

    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    systemIni = std::string(windows) + "\\System.ini";
    winIni = std::string(windows) + "\\Win.ini";
    // Saved before the overwrite below. A file that could not be opened is saved as nullopt, and
    // Restore deletes it again.
    savedSystemIni_ = Read(systemIni);
    savedWinIni_ = Read(winIni);
    WriteFile(systemIni, "[boot]\r\nshell=Explorer.exe\r\n");
    WriteFile(winIni, "[windows]\r\n");
  }

  ~StartupMachine() {
    using namespace testing_registry;
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
      for (const wchar_t* key : {L"Run", L"Run_Bak", L"RunServices", L"RunServices_Bak"})
        DeleteTree(hive, std::wstring(kVersionKey) + key);
    for (const std::wstring& folder : {userFolder, commonFolder, tools}) Empty(folder);
    SetFilters(std::string("kbdclass\0\0", 10));
    // The INI files are restored last, so a test's changes to them are undone whether or not the
    // test passed.
    Restore(systemIni, savedSystemIni_);
    Restore(winIni, savedWinIni_);
  }

  // Each Run key name is appended to this prefix, which is why it ends in a backslash.
  static constexpr wchar_t kVersionKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\";

  static std::wstring ShellFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    // CSIDL_FLAG_CREATE creates the folder if it is missing. On failure, path stays zero-filled
    // and an empty string comes back.
    SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
  }

  // data must already be a complete REG_MULTI_SZ image with its closing NULs, because its size is
  // written as is.
  static void SetFilters(const std::string& data) {
    HKEY key;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, bootwise::kKeyboardClassKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExA(key, "UpperFilters", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                   static_cast<DWORD>(data.size()));
    RegCloseKey(key);
  }

  static void WriteFile(const std::string& path, const std::string& bytes) {
    // CREATE_ALWAYS truncates an existing file, so afterwards the file holds exactly bytes.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }
  // Leaves an empty file at path, truncating any file already there.
  static void MakeFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(file);
  }
  // Returns nullopt only when the file cannot be opened. That is how Restore tells a missing file
  // from an empty one.
  static std::optional<std::string> Read(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD got = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(file);
    return bytes;
  }

 private:
  static void Restore(const std::string& path, const std::optional<std::string>& saved) {
    if (saved)
      WriteFile(path, *saved);
    else
      DeleteFileA(path.c_str());
  }
  // Works only on the folder's direct entries. Files are deleted, and subdirectories are removed
  // only when empty. The . and .. entries also report as directories, and removing them simply
  // fails.
  static void Empty(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
      std::wstring path = folder + L"\\" + found.cFileName;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveDirectoryW(path.c_str());
      else
        DeleteFileW(path.c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  // nullopt means the file could not be opened at construction.
  std::optional<std::string> savedSystemIni_, savedWinIni_;
};
