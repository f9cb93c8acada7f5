/*
 * Finds the two startup folders through the Shell Folders registry values, lists their entries and
 * deletes them. StartupFolderPath gives the folder for a label. ListStartupFolder fills
 * FolderEntry records, asking COM's shell link object for each file's target and falling back to
 * the file's own path. DeleteFolderEntry removes an entry by that stored path. Stored paths stay
 * in plain form; ExtendedLengthPath is applied only at each file-system call.
 */
#include "startup_folder.h"

#include <shlobj.h>
#include <shobjidl.h>

#include "registry_value.h"
#include "text_rules.h"

namespace bootwise {

namespace {

constexpr wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The target a shortcut names, or empty when the file is no readable shortcut to a file.
std::wstring ShortcutTarget(const std::wstring& path) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return {};
  std::wstring target;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    // Anything that is not a shortcut fails to load here, so the caller falls back to the entry's
    // own path.
    if (file->Load(path.c_str(), STGM_READ) == S_OK) {
      std::wstring buffer(32768, L'\0');
      WIN32_FIND_DATAW found;
      // A shortcut to something other than a file path can succeed with an empty buffer; the cut
      // at the first null then yields empty text.
      if (SUCCEEDED(link->GetPath(buffer.data(), static_cast<int>(buffer.size()), &found, SLGP_UNCPRIORITY))) {
        buffer.resize(wcsnlen(buffer.c_str(), buffer.size()));
        target = TrimControls(std::wstring_view(buffer));
      }
    }
    file->Release();
  }
  link->Release();
  return target;
}

}  // namespace

std::wstring ExtendedLengthPath(const std::wstring& path) {
  // A 300-character "C:\..." path becomes "\\?\C:\..."; a path starting with two backslashes is
  // returned as it is.
  if (path.size() < MAX_PATH || StartsWith(path, L"\\\\")) return path;
  return L"\\\\?\\" + path;
}

std::wstring StartupFolderPath(const std::wstring& label, std::vector<std::wstring>& errors) {
  const bool currentUser = label == L"CU";
  const wchar_t* valueName = currentUser ? L"Startup" : L"Common Startup";
  RegKey key;
  if (!key.Open(currentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, kShellFolders, KEY_ALL_ACCESS)) return {};
  std::optional<RawValue> value = key.Read(valueName);
  if (!value || value->bytes.empty()) return {};
  if (!IsRegTextType(value->type)) {
    errors.push_back(std::wstring(L"Invalid data type for '") + valueName + L"'");
    return {};
  }
  return RegText(*value);
}

void ListStartupFolder(const std::wstring& folder, const std::wstring& label, std::vector<FolderEntry>& into) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(ExtendedLengthPath(folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    FolderEntry entry{name, {}, label, folder + L"\\" + name};
    entry.command = ShortcutTarget(ExtendedLengthPath(entry.path));
    if (entry.command.empty()) entry.command = entry.path;
    into.push_back(std::move(entry));
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

bool DeleteFolderEntry(const std::wstring& path) { return DeleteFileW(ExtendedLengthPath(path).c_str()) != FALSE; }

}  // namespace bootwise
