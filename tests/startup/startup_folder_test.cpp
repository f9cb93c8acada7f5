// Startup-folder entries against real folders, shortcuts and the Shell Folders key of the prefix.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>

#include "registry_fixture.h"
#include "startup_folder.h"

using namespace bootwise;
using namespace testing_registry;

namespace {

struct FolderEntriesResult {
  // Rows in listing order, and the error texts from reading the folder values.
  std::vector<FolderEntry> entries;
  std::vector<std::wstring> errors;
};

// Both folders, "CU" first, as the window lists them.
FolderEntriesResult LoadStartupFolders() {
  FolderEntriesResult result;
  for (const wchar_t* label : {L"CU", L"LM"}) {
    // An unreadable value adds an error and yields an empty path, which skips the listing; CU is
    // listed first, so its rows come before LM's.
    std::wstring folder = StartupFolderPath(label, result.errors);
    if (!folder.empty()) ListStartupFolder(folder, label, result.entries);
  }
  return result;
}

// The same subkey holds "Startup" under the current user and "Common Startup" under the local
// machine.
const std::wstring kShellFolders = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

void MakeShortcut(const std::wstring& linkPath, const std::wstring& target) {
  IShellLinkW* link = nullptr;
  // ASSERT in a void helper returns from the helper only; the test goes on without the shortcut.
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                             reinterpret_cast<void**>(&link)), S_OK);
  link->SetPath(target.c_str());
  IPersistFile* file = nullptr;
  link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  // The path length in the message tells which of the long paths failed.
  EXPECT_EQ(file->Save(linkPath.c_str(), TRUE), S_OK) << linkPath.size();
  file->Release();
  link->Release();
}

void MakeFile(const std::wstring& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  // The extended-length form lets files be made beyond MAX_PATH; CREATE_ALWAYS overwrites, and
  // attributes allow hidden system files.
  HANDLE file = CreateFileW(ExtendedLengthPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path.size();
  CloseHandle(file);
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(ExtendedLengthPath(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

class StartupFolders : public ::testing::Test {
 protected:
  // Both startup folders and the shortcut targets live under one root, which setup and teardown
  // remove whole.
  const std::wstring user = L"C:\\bootwise-test\\user startup";
  const std::wstring common = L"C:\\bootwise-test\\common startup";
  const std::wstring tools = L"C:\\bootwise-test\\Tools";

  // Values read before the test; only values that existed are written back.
  std::optional<Raw> savedUser, savedCommon;

  void SetUp() override {
    // Shortcuts are made through COM, so each test initializes an apartment and teardown balances
    // it.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    savedUser = Get(HKEY_CURRENT_USER, kShellFolders, L"Startup");
    savedCommon = Get(HKEY_LOCAL_MACHINE, kShellFolders, L"Common Startup");
    // Clears leftovers of an interrupted run before the folders are made again.
    RemoveAll(L"C:\\bootwise-test");
    for (const std::wstring& folder : {std::wstring(L"C:\\bootwise-test"), user, common, tools})
      CreateDirectoryW(folder.c_str(), nullptr);
    PutText(HKEY_CURRENT_USER, kShellFolders, L"Startup", user);
    PutText(HKEY_LOCAL_MACHINE, kShellFolders, L"Common Startup", common);
  }
  void TearDown() override {
    RemoveAll(L"C:\\bootwise-test");
    if (savedUser) Put(HKEY_CURRENT_USER, kShellFolders, L"Startup", savedUser->type, savedUser->bytes);
    if (savedCommon) Put(HKEY_LOCAL_MACHINE, kShellFolders, L"Common Startup", savedCommon->type, savedCommon->bytes);
    CoUninitialize();
  }
  // Depth-first removal: attributes are reset so hidden, system or read-only entries can be
  // deleted, subfolders are emptied first, and the folder itself goes last. Extended paths reach
  // entries beyond MAX_PATH.
  static void RemoveAll(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(ExtendedLengthPath(folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        std::wstring name = found.cFileName, path = folder + L"\\" + name;
        // The "." and ".." entries must be skipped or the recursion would never end.
        if (name == L"." || name == L"..") continue;
        SetFileAttributesW(ExtendedLengthPath(path).c_str(), FILE_ATTRIBUTE_NORMAL);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          RemoveAll(path);
        else
          DeleteFileW(ExtendedLengthPath(path).c_str());
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    RemoveDirectoryW(ExtendedLengthPath(folder).c_str());
  }
  // Lookup by file name; the pointer points into result and is valid while result lives. nullptr
  // when absent.
  static const FolderEntry* Find(const FolderEntriesResult& result, const std::wstring& name) {
    auto it = std::find_if(result.entries.begin(), result.entries.end(), [&](const FolderEntry& e) { return e.name == name; });
    return it == result.entries.end() ? nullptr : &*it;
  }
};

TEST_F(StartupFolders, ListsShortcutsByTargetAndEverythingElseByItsOwnPath) {
  MakeFile(tools + L"\\Tool.exe");
  MakeShortcut(user + L"\\Tool.lnk", tools + L"\\Tool.exe");
  MakeFile(user + L"\\desktop.ini", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  CreateDirectoryW((user + L"\\Sub folder").c_str(), nullptr);
  MakeFile(common + L"\\Plain.exe");
  // A shortcut whose own path is long, and an entry whose path does not fit MAX_PATH at all.
  const std::wstring longLink = user + L"\\" + std::wstring(120, L'l') + L".lnk";
  MakeShortcut(longLink, tools + L"\\Tool.exe");
  // 31 characters of folder plus 1 + 200 gives a 232-character directory path.
  const std::wstring deep = common + L"\\" + std::wstring(200, L'd');
  CreateDirectoryW(ExtendedLengthPath(deep).c_str(), nullptr);
  // 244 characters, under the 255-character name limit; with the 232-character folder the full
  // path is 477 characters, far past MAX_PATH.
  const std::wstring overlong = std::wstring(240, L'x') + L".exe";  // fits a name, not a path

  FolderEntriesResult result = LoadStartupFolders();
  // Both values are valid strings naming existing folders, so no error is expected.
  EXPECT_TRUE(result.errors.empty());
  struct Expect {
    std::wstring name, command, label, path;
  } expected[] = {
      {L"Tool.lnk", tools + L"\\Tool.exe", L"CU", user + L"\\Tool.lnk"},
      {L"desktop.ini", user + L"\\desktop.ini", L"CU", user + L"\\desktop.ini"},
      {L"Sub folder", user + L"\\Sub folder", L"CU", user + L"\\Sub folder"},
      {longLink.substr(user.size() + 1), tools + L"\\Tool.exe", L"CU", longLink},
      {L"Plain.exe", common + L"\\Plain.exe", L"LM", common + L"\\Plain.exe"},
      {deep.substr(common.size() + 1), deep, L"LM", deep},
  };
  // Exactly six rows: a hidden system file and a subfolder are listed like any file.
  EXPECT_EQ(result.entries.size(), std::size(expected));
  for (const Expect& e : expected) {
    const FolderEntry* entry = Find(result, e.name);
    ASSERT_TRUE(entry) << e.name;
    EXPECT_EQ(entry->command, e.command) << e.name;
    EXPECT_EQ(entry->label, e.label) << e.name;
    EXPECT_EQ(entry->path, e.path) << e.name;
  }
  // Entries come in folder order: all of CU before LM.
  EXPECT_EQ(result.entries.front().label, L"CU");
  EXPECT_EQ(result.entries.back().label, L"LM");

  // Beyond MAX_PATH the exact file is listed and removed, never a shortened name.
  MakeFile(deep + L"\\" + overlong);
  std::vector<FolderEntry> inside;
  // Listing the deep folder directly returns the full path of the overlong file.
  ListStartupFolder(deep, L"LM", inside);
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_EQ(inside[0].path, deep + L"\\" + overlong);
  EXPECT_TRUE(DeleteFolderEntry(inside[0].path));
  EXPECT_FALSE(Exists(deep + L"\\" + overlong));
}

TEST_F(StartupFolders, RemoveDeletesTheShortcutNotItsTargetAndRefusesAFolder) {
  MakeFile(tools + L"\\Tool.exe");
  MakeShortcut(user + L"\\Tool.lnk", tools + L"\\Tool.exe");
  CreateDirectoryW((user + L"\\Sub").c_str(), nullptr);

  // Deleting the shortcut must leave its target in place.
  EXPECT_TRUE(DeleteFolderEntry(user + L"\\Tool.lnk"));
  EXPECT_FALSE(Exists(user + L"\\Tool.lnk"));
  EXPECT_TRUE(Exists(tools + L"\\Tool.exe"));
  // A folder entry is refused and stays.
  EXPECT_FALSE(DeleteFolderEntry(user + L"\\Sub"));
  EXPECT_TRUE(Exists(user + L"\\Sub"));
}

TEST_F(StartupFolders, MissingOrWronglyTypedFolderValuesGiveNoRows) {
  DWORD number = 1;
  // Four bytes of a DWORD, so the value exists but has the wrong type.
  Put(HKEY_CURRENT_USER, kShellFolders, L"Startup", REG_DWORD, {reinterpret_cast<BYTE*>(&number), reinterpret_cast<BYTE*>(&number + 1)});
  // A folder that does not exist: no rows and no error for LM, so the file made in the real common
  // folder is not listed.
  PutText(HKEY_LOCAL_MACHINE, kShellFolders, L"Common Startup", L"C:\\bootwise-test\\missing");
  MakeFile(common + L"\\NotListed.exe");
  FolderEntriesResult result = LoadStartupFolders();
  EXPECT_TRUE(result.entries.empty());
  ASSERT_EQ(result.errors.size(), 1u);
  // Only the wrongly typed value gives an error text, and it names the value.
  EXPECT_EQ(result.errors[0], L"Invalid data type for 'Startup'");
  // An empty string counts as no folder and gives no error.
  PutText(HKEY_CURRENT_USER, kShellFolders, L"Startup", L"");
  EXPECT_TRUE(LoadStartupFolders().errors.empty());
}

}  // namespace
