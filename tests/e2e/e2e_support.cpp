/*
 * Helpers for the end-to-end tests: they start programs and collect their output, find processes
 * and the modules they hold, copy the product into ProductFolder, drive the Sentrel service
 * through net.exe and the service control manager, ask the tray window to exit, and read and write
 * HKLM values in the 101-byte record form. AllProcesses feeds ProcessesNamed and ProcessesHolding,
 * which in turn serve NoneHolds and HandedOverEverywhere. service::Install and service::Remove run
 * the SentrelService.exe copy inside ProductFolder, so InstallProductFiles has to succeed before
 * the service can be installed.
 */
#include "e2e_support.h"

#include <tlhelp32.h>

#include <regex>

#include "bitness.h"
#include "library_path.h"
#include "owner_handover.h"
#include "process_list.h"

namespace e2e {

// Returns the folder with its trailing backslash, ready for a file name to be appended; if the
// path has no backslash, npos + 1 wraps to 0 and the result is empty.
std::string BinFolder() {
  char path[MAX_PATH];
  std::string folder(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

// Only ASCII capitals change, whatever the locale, so names compare the same way on every machine.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The program is always quoted, so spaces in its path survive; for example ("C:\\a b\\x.exe",
// "-v") gives "C:\\a b\\x.exe" in quotes followed by " -v". Empty arguments add nothing, not even
// the space.
std::string CommandLine(const std::string& program, const std::string& arguments) {
  std::string line(1, '"');
  line.append(program).push_back('"');
  if (!arguments.empty()) line.append(1, ' ').append(arguments);
  return line;
}

// A length of MAX_PATH or more means the buffer was too small, and that case counts as no 32-bit
// support, just like a missing folder or a missing kernel32.dll.
bool Runs32BitPrograms() {
  char folder[MAX_PATH + 1] = {};
  const UINT length = GetSystemWow64DirectoryA(folder, MAX_PATH);
  return length != 0 && length < MAX_PATH &&
         GetFileAttributesA((std::string(folder) + "\\kernel32.dll").c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

std::string Quoted(const std::string& text) { return CommandLine(text); }

// Joins ProductFolder and a relative name with one backslash; "x86\\Guardlet.dll" gives the x86
// subfolder.
std::string InProduct(const char* file) { return std::string(ProductFolder) + "\\" + file; }

// Reads what is waiting in the pipe without blocking.
void Drain(HANDLE pipe, std::string& into) {
  // PeekNamedPipe reports how many bytes are waiting, and each read asks for at most that many
  // (capped at 4096), so ReadFile never has to wait; a failed peek, for example on a pipe whose
  // writer has gone, ends the loop.
  DWORD available = 0;
  while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
    char chunk[4096];
    DWORD got = 0;
    if (!ReadFile(pipe, chunk, available < sizeof chunk ? available : sizeof chunk, &got, nullptr) || got == 0) return;
    into.append(chunk, got);
  }
}

// A copy that may meet the same file still loaded somewhere from an earlier test: it is the same build.
bool CopyInPlace(const std::string& from, const std::string& to) {
  // CopyFileA with FALSE overwrites the target; when a loaded copy cannot be replaced, the file
  // that already exists counts as success.
  return CopyFileA(from.c_str(), to.c_str(), FALSE) || GetFileAttributesA(to.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

// If the pipe cannot be made or the program does not start, the default Outcome comes back with
// empty output.
Outcome RunToEnd(const std::string& commandLine, DWORD timeoutMs) {
  Outcome outcome;
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 1 << 16)) return outcome;
  // Only the write end is inherited; if the child also held the read end, the pipe would never
  // report end of data.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = startup.hStdError = writeEnd;
  PROCESS_INFORMATION info{};
  std::string line = commandLine;
  const BOOL started =
      CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
  // The parent's copy of the write end is closed right away, so the child holds the only writer.
  CloseHandle(writeEnd);
  if (started) {
    const DWORD start = GetTickCount();
    // Waiting 20 ms at a time and draining in between keeps a chatty child from stalling once the
    // 64 KiB pipe buffer is full. On timeout the child is ended with STILL_ACTIVE as its code, so
    // exitCode reads 259 both for a killed child and for one that is still running.
    while (WaitForSingleObject(info.hProcess, 20) == WAIT_TIMEOUT) {
      Drain(readEnd, outcome.output);
      if (GetTickCount() - start > timeoutMs) {
        TerminateProcess(info.hProcess, STILL_ACTIVE);
        WaitForSingleObject(info.hProcess, 5000);
        break;
      }
    }
    // The last drain picks up whatever the child wrote just before it ended.
    Drain(readEnd, outcome.output);
    GetExitCodeProcess(info.hProcess, &outcome.exitCode);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  CloseHandle(readEnd);
  return outcome;
}

// Unlike RunToEnd, the child inherits no handles and its output is not captured; the result of
// CreateProcessA is not checked, and the destructor returns early when hProcess is null.
Started::Started(const std::string& commandLine) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  std::string line = commandLine;
  CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info_);
}

// The child is first asked to close through its windows and given 5 seconds; only a child that is
// still running after that is terminated.
Started::~Started() {
  if (!info_.hProcess) return;
  if (Close(5000) == STILL_ACTIVE) {
    TerminateProcess(info_.hProcess, STILL_ACTIVE);
    WaitForSingleObject(info_.hProcess, 5000);
  }
  CloseHandle(info_.hThread);
  CloseHandle(info_.hProcess);
}

namespace {

// EnumWindows callback: it posts WM_CLOSE to every top-level window whose owning process matches,
// and returning TRUE keeps the enumeration going over all windows.
BOOL CALLBACK CloseWindowOf(HWND window, LPARAM pid) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == static_cast<DWORD>(pid)) PostMessageA(window, WM_CLOSE, 0, 0);
  return TRUE;
}

}  // namespace

// WM_CLOSE is only posted while the process is still running; the result is the exit code, or
// STILL_ACTIVE if the process has not ended within timeoutMs.
DWORD Started::Close(DWORD timeoutMs) const {
  if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT)
    EnumWindows(CloseWindowOf, static_cast<LPARAM>(info_.dwProcessId));
  return WaitForExit(timeoutMs);
}

// A process that really exits with code 259 looks the same as one that timed out.
DWORD Started::WaitForExit(DWORD timeoutMs) const {
  DWORD code = STILL_ACTIVE;
  if (info_.hProcess && WaitForSingleObject(info_.hProcess, timeoutMs) == WAIT_OBJECT_0)
    GetExitCodeProcess(info_.hProcess, &code);
  return code;
}

// Entries with process id 0 are left out; each pair holds a process id and its executable file
// name without a path.
std::vector<std::pair<DWORD, std::string>> AllProcesses() {
  std::vector<std::pair<DWORD, std::string>> found;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    if (entry.th32ProcessID != 0) found.emplace_back(entry.th32ProcessID, entry.szExeFile);
  CloseHandle(snapshot);
  return found;
}

// Matches the whole file name without regard to case, so "a.exe" does not match "aa.exe"; several
// processes can share one name.
std::vector<DWORD> ProcessesNamed(const std::string& exeName) {
  std::vector<DWORD> found;
  for (const auto& [pid, name] : AllProcesses())
    if (lstrcmpiA(name.c_str(), exeName.c_str()) == 0) found.push_back(pid);
  return found;
}

// A process that cannot be opened, because it is gone or access is denied, counts as not alive.
bool Alive(DWORD pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!process) return false;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

// A process with our bitness is checked through injection::ListModules, matching the lowercased
// path against a suffix that starts with a backslash, so "guardlet.dll" matches
// "...\\x86\\guardlet.dll" but not "myguardlet.dll". Each char is widened one by one, which is
// right only for ASCII names. Any other process, or one that could not be opened, falls through to
// a toolhelp snapshot.
bool Holds(DWORD pid, const std::string& moduleFileName) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  const bool ourBitness = process && injection::HasOurBitness(process);
  if (process) CloseHandle(process);
  if (ourBitness) {
    // Read with a bound: a module snapshot can circle for good in a list that changes as it is read,
    // which it does here whenever the library leaves the process by itself.
    const std::wstring suffix = L"\\" + injection::LowerPath(std::wstring(moduleFileName.begin(), moduleFileName.end()));
    for (const injection::LoadedModule& module : injection::ListModules(pid)) {
      if (module.lowerPath.ends_with(suffix)) return true;
    }
    return false;
  }
  // The 32-bit modules of a 32-bit process.
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, pid);
  // A process the snapshot cannot reach counts as not holding the module.
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  MODULEENTRY32 entry{};
  entry.dwSize = sizeof entry;
  bool found = false;
  // The loop stops at the first module whose name matches without regard to case.
  for (BOOL more = Module32First(snapshot, &entry); more && !found; more = Module32Next(snapshot, &entry))
    found = lstrcmpiA(entry.szModule, moduleFileName.c_str()) == 0;
  CloseHandle(snapshot);
  return found;
}

// Uses this process's own loaded copy of the library to locate the owner tables, then requires
// every holding process to show an entry from loaderPid whose nonzero offer has been taken. A
// table that cannot be read fails the check only while the process still holds the library, since
// it may have left in the meantime.
bool HandedOverEverywhere(DWORD loaderPid, const std::string& libraryFile) {
  wchar_t path[MAX_PATH + 1] = {};
  HMODULE own = GetModuleHandleA(libraryFile.c_str());
  if (!own || !GetModuleFileNameW(own, path, MAX_PATH)) return false;
  injection::OwnerTables tables(path, 0);
  if (!tables.Locate()) return false;
  for (DWORD pid : ProcessesHolding(libraryFile)) {
    HANDLE process = OpenProcess(PROCESS_VM_READ, FALSE, pid);
    injection::OwnerTable table{};
    const bool readable = process && tables.Read(process, pid, &table);
    if (process) CloseHandle(process);
    bool taken = false;
    for (const injection::OwnerEntry& entry : table.entries) {
      // The condition takenSeq == offerSeq together with offerSeq != 0 means the offer was both
      // made and taken; a zeroed entry never counts.
      taken = taken || (entry.loaderId == loaderPid && entry.offerSeq != 0 && entry.takenSeq == entry.offerSeq);
    }
    if (readable && !taken) return false;
    if (!readable && Holds(pid, libraryFile)) return false;  // held, but its table not readable yet
  }
  return true;
}

std::set<DWORD> ProcessesHolding(const std::string& moduleFileName) {
  std::set<DWORD> holding;
  for (const auto& process : AllProcesses())
    if (Holds(process.first, moduleFileName)) holding.insert(process.first);
  return holding;
}

bool NoneHolds(const std::string& moduleFileName, DWORD timeoutMs, std::string& holders) {
  // On timeout the holders string lists each remaining process as "name (pid) " for the failure
  // message; it comes from a fresh scan, so it can differ from the last one WaitFor saw.
  if (WaitFor([&] { return ProcessesHolding(moduleFileName).empty(); }, timeoutMs)) return true;
  holders.clear();
  const std::set<DWORD> holding = ProcessesHolding(moduleFileName);
  for (const auto& [pid, name] : AllProcesses())
    if (holding.count(pid)) holders += name + " (" + std::to_string(pid) + ") ";
  return false;
}

bool InstallProductFiles() {
  CreateDirectoryA(ProductFolder, nullptr);
  CreateDirectoryA(InProduct("x86").c_str(), nullptr);
  const std::string bin = BinFolder();
  return CopyInPlace(bin + "SentrelService.exe", InProduct("SentrelService.exe")) &&
         CopyInPlace(bin + "Sentrel.exe", InProduct("Sentrel.exe")) &&
         CopyInPlace(bin + "Guardlet.dll", InProduct("Guardlet.dll")) &&
         CopyInPlace(bin + "x86\\Guardlet.dll", InProduct("x86\\Guardlet.dll")) &&
         CopyInPlace(bin + "x86\\SentrelLoader32.exe", InProduct("x86\\SentrelLoader32.exe")) &&
         CopyInPlace(bin + "e2e_procsift.exe", InProduct("Procsift.exe"));
}

// Only the part of fileName after the last backslash names the target, so "x86\\a.exe" lands as
// folder\\a.exe; the target path is returned even when the copy failed.
std::string CopyProgram(const std::string& fileName, const std::string& folder) {
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string target = folder + "\\" + fileName.substr(fileName.find_last_of('\\') + 1);
  CopyInPlace(BinFolder() + fileName, target);
  return target;
}

namespace service {
namespace {

DWORD State() {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE handle = manager ? OpenServiceA(manager, "Sentrel", SERVICE_QUERY_STATUS) : nullptr;
  SERVICE_STATUS_PROCESS status{};
  DWORD needed = 0;
  const bool known = handle && QueryServiceStatusEx(handle, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                                    sizeof status, &needed);
  if (handle) CloseServiceHandle(handle);
  if (manager) CloseServiceHandle(manager);
  // 0 stands for unknown, meaning not installed or no manager, since no SERVICE_* state has the
  // value 0.
  return known ? status.dwCurrentState : 0;
}

}  // namespace

// Success is only the installer's exit code 0, so the files must already be in ProductFolder.
bool Install() { return RunToEnd(Quoted(InProduct("SentrelService.exe")) + " /install /silent").exitCode == 0; }

bool Start() {
  // The exit code of net.exe is ignored; success is the service reaching SERVICE_RUNNING within 20
  // seconds.
  RunToEnd("net.exe start Sentrel");
  return WaitFor([] { return State() == SERVICE_RUNNING; }, 20000);
}

bool Stop() {
  RunToEnd("net.exe stop Sentrel");
  return WaitFor([] { return State() == SERVICE_STOPPED; }, 20000);
}

void Remove() {
  // A service that is not registered is left alone; one that is still running is stopped before it
  // is uninstalled.
  if (State() == 0) return;
  if (State() != SERVICE_STOPPED) Stop();
  RunToEnd(Quoted(InProduct("SentrelService.exe")) + " /uninstall /silent");
}

DWORD ProcessId() {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE handle = manager ? OpenServiceA(manager, "Sentrel", SERVICE_QUERY_STATUS) : nullptr;
  SERVICE_STATUS_PROCESS status{};
  DWORD needed = 0;
  if (handle)
    QueryServiceStatusEx(handle, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof status, &needed);
  if (handle) CloseServiceHandle(handle);
  if (manager) CloseServiceHandle(manager);
  // status stays zeroed when the service cannot be queried, so a missing service gives 0.
  return status.dwProcessId;
}

}  // namespace service

namespace tray {

HWND Window() { return FindWindowA("TfrmTray", "Sentrel"); }

DWORD ProcessId() {
  DWORD pid = 0;
  if (HWND window = Window()) GetWindowThreadProcessId(window, &pid);
  return pid;
}

bool Start(DWORD timeoutMs) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  std::string line = Quoted(InProduct("Sentrel.exe"));
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, ProductFolder, &startup, &info))
    return false;
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return WaitFor([] { return Window() != nullptr; }, timeoutMs);
}

// With no tray window this returns true at once. The message send and the wait for the process can
// each take up to timeoutMs, so the whole call can last about twice that. A process that cannot be
// opened counts as ended.
bool Exit(DWORD timeoutMs) {
  const DWORD pid = ProcessId();
  if (!pid) return true;
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  SendMessageTimeoutA(Window(), WM_USER + 9, 0, 0, SMTO_BLOCK, timeoutMs, nullptr);
  const bool ended = !process || WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0;
  if (process) CloseHandle(process);
  return ended;
}

}  // namespace tray

std::vector<std::string> ValueNames(const char* keyPath) {
  std::vector<std::string> names;
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return names;
  char name[1024];
  for (DWORD index = 0;; ++index) {
    // length goes in as the buffer size and comes back as the name length without its terminator;
    // any result other than success, including a name too long for the buffer, ends the list.
    DWORD length = sizeof name;
    if (RegEnumValueA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  RegCloseKey(key);
  return names;
}

void WriteBytes(const char* keyPath, const std::string& name, const std::string& bytes) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  // The bytes are stored exactly as given, under the type REG_SZ and with no terminator added, so
  // the zero padding of StoredRecord goes in unchanged.
  RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                 static_cast<DWORD>(bytes.size()));
  RegCloseKey(key);
}

bool KeyExists(const char* keyPath) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// A well-formed record is exactly 101 bytes: a text of the form width letter, two-letter kind,
// digit timestamp, ENABLE or DISABLE, followed only by zero bytes up to the end.
bool WellFormedRecord(const std::string& bytes) {
  if (bytes.size() != 101 || bytes.back() != '\0') return false;
  const std::string text = bytes.c_str();
  // Everything after the text's terminator must also be zero; a stray byte after the first zero
  // fails the check.
  if (bytes.find_first_not_of('\0', text.size()) != std::string::npos) return false;
  static const std::regex form(R"([AW]:(LL|HH|GG|MM|GK):\d{4}/\d\d/\d\d-\d\d\.\d\d\.\d\d:(ENABLE|DISABLE))");
  return std::regex_match(text, form);
}

// resize pads with zeros up to 101 bytes, and it cuts longer text, which can then lose its
// terminator and fail WellFormedRecord.
std::string StoredRecord(const std::string& text) {
  std::string bytes = text;
  bytes.resize(101, '\0');
  return bytes;
}

}  // namespace e2e
