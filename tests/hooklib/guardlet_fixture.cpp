#include "guardlet_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace guardlet_test {

std::string BinFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  return folder.substr(0, folder.rfind('\\') + 1);
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

namespace {

// Wide calls: fixtures hold names outside the code page.
void DeleteFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW((folder + L"*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) DeleteFolder(folder + name + L"\\");
      else DeleteFileW((folder + name).c_str());
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

PROCESS_INFORMATION Start(const std::wstring& exePath, HANDLE input, HANDLE output) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  BOOL inherit = FALSE;
  if (input) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    inherit = TRUE;
  }
  PROCESS_INFORMATION process{};
  std::wstring commandLine = L"\"" + exePath + L"\"";
  if (!CreateProcessW(exePath.c_str(), commandLine.data(), nullptr, nullptr, inherit, 0, nullptr, nullptr, &startup,
                      &process)) {
    // Ends the test here (GoogleTest reports the text): without its process every later check would
    // fail for this one reason and bury it.
    const DWORD error = GetLastError();
    char narrowPath[2 * MAX_PATH];
    if (WideCharToMultiByte(CP_ACP, 0, exePath.c_str(), -1, narrowPath, sizeof narrowPath, nullptr, nullptr) <= 0) {
      narrowPath[0] = '\0';
    }
    throw std::runtime_error("CreateProcessW " + std::string(narrowPath) + " failed with error " + std::to_string(error));
  }
  return process;
}

}  // namespace

std::string FixtureFolder(const std::string& name) {
  const std::string root = BinFolder() + "guardlet_fixtures\\";
  CreateDirectoryA(root.c_str(), nullptr);
  const std::string folder = root + name + "\\";
  DeleteFolder(Widen(folder));
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

void CopyFromBin(const std::string& fileName, const std::string& folder, const std::string& targetName) {
  EXPECT_TRUE(CopyFileA((BinFolder() + fileName).c_str(), (folder + targetName).c_str(), FALSE))
      << fileName << " -> " << folder << targetName;
}

std::string HostCopy(const std::string& folder, const std::string& hostName) {
  CreateDirectoryA(folder.c_str(), nullptr);
  CopyFromBin("Guardlet.dll", folder, "Guardlet.dll");
  CopyFromBin("guardlet_caller.dll", folder, "guardlet_caller.dll");
  CopyFromBin("guardlet_host.exe", folder, hostName);
  return folder + hostName;
}

std::wstring Widen(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                  static_cast<int>(wide.size())));
  return wide;
}

std::wstring WideHostCopy(const std::string& folder, const std::wstring& hostName) {
  const std::string path = HostCopy(folder, "guardlet_host.exe");
  const std::wstring widePath = Widen(folder) + hostName;
  EXPECT_TRUE(MoveFileExW(Widen(path).c_str(), widePath.c_str(), MOVEFILE_REPLACE_EXISTING))
      << "error " << GetLastError();
  return widePath;
}

std::wstring WideKey(std::wstring path) {
  for (wchar_t& c : path) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return path;
}

std::optional<std::wstring> ReadWideText(const char* keyPath, const std::wstring& name) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Widen(keyPath).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::optional<std::wstring> result;
  DWORD size = 0;
  if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()), &size) ==
        ERROR_SUCCESS) {
      result = text.c_str();
    }
  }
  RegCloseKey(key);
  return result;
}

void WriteWideText(const char* keyPath, const std::wstring& name, const std::string& text) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, Widen(keyPath).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const std::wstring data = Widen(text);
  RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                 (data.size() + 1) * sizeof(wchar_t));
  RegCloseKey(key);
}

std::optional<std::string> ReadText(const char* keyPath, const std::string& name) {
  auto bytes = ReadBytes(keyPath, name);
  if (!bytes) return std::nullopt;
  return std::string(bytes->c_str());
}

void WriteText(const char* keyPath, const std::string& name, const std::string& text) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), text.size() + 1);
  RegCloseKey(key);
}

Host::Host(const std::string& exePath) : Host(Widen(exePath)) {}

Host::Host(const std::wstring& exePath) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE hostInput = nullptr, hostOutput = nullptr;
  CreatePipe(&hostInput, &toHost_, &inheritable, 0);
  CreatePipe(&fromHost_, &hostOutput, &inheritable, 0);
  SetHandleInformation(toHost_, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(fromHost_, HANDLE_FLAG_INHERIT, 0);
  process_ = Start(exePath, hostInput, hostOutput);
  CloseHandle(hostInput);
  CloseHandle(hostOutput);
  EXPECT_EQ(Do("load"), "ok");
}

Host::~Host() {
  if (WaitForExit(10000) == STILL_ACTIVE) TerminateProcess(process_.hProcess, 1);
  CloseHandle(fromHost_);
  CloseHandle(process_.hProcess);
  CloseHandle(process_.hThread);
}

std::string Host::Do(const std::string& command) {
  const std::string line = command + "\n";
  DWORD written = 0;
  if (!toHost_ || !WriteFile(toHost_, line.data(), line.size(), &written, nullptr)) return "NO-HOST";
  const DWORD deadline = GetTickCount() + 20000;
  while (pending_.find('\n') == std::string::npos) {
    DWORD available = 0;
    if (!PeekNamedPipe(fromHost_, nullptr, 0, nullptr, &available, nullptr)) return "HOST-GONE";
    if (available == 0) {
      if (static_cast<LONG>(GetTickCount() - deadline) > 0) return "TIMEOUT";
      Sleep(1);
      continue;
    }
    char chunk[512];
    DWORD got = 0;
    if (!ReadFile(fromHost_, chunk, available < sizeof chunk ? available : sizeof chunk, &got, nullptr)) {
      return "HOST-GONE";
    }
    pending_.append(chunk, got);
  }
  const size_t end = pending_.find('\n');
  std::string answer = pending_.substr(0, end);
  pending_.erase(0, end + 1);
  if (!answer.empty() && answer.back() == '\r') answer.pop_back();
  return answer;
}

DWORD Host::WaitForExit(DWORD milliseconds) {
  if (toHost_) {
    CloseHandle(toHost_);
    toHost_ = nullptr;
  }
  if (WaitForSingleObject(process_.hProcess, milliseconds) != WAIT_OBJECT_0) return STILL_ACTIVE;
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process_.hProcess, &code);
  return code;
}

Sleeper::Sleeper(const std::string& exePath) : process_(Start(Widen(exePath), nullptr, nullptr)) {}

Sleeper::Sleeper(const std::wstring& exePath) : process_(Start(exePath, nullptr, nullptr)) {}

Sleeper::~Sleeper() {
  TerminateProcess(process_.hProcess, 0);
  WaitForSingleObject(process_.hProcess, 5000);
  CloseHandle(process_.hProcess);
  CloseHandle(process_.hThread);
}

}  // namespace guardlet_test
