// bench_guardlet.exe: what Guardlet.dll adds to the calls it replaces, measured in this process with the
// library loaded and unloaded in turns, every path in short blocks side by side:
//  - judged SetWindowsHookExA (allowed and denied) and GetKeyState, against the bare registry work that
//    each judgement needs (open the list key, read one value, close it). Goal: at most 20 % beyond it.
//  - pass-through SendMessageW (a message that is not a text request) and OpenProcess, hooked against
//    unhooked. Goal: at most 5 %.
//  - judged WriteProcessMemory into the latest opened process, against the bare write plus the one
//    registry write that mapping the target needs. Goal: at most 1.2 times.
//  - the termination check on the process's own handle (the host's own exit path), hooked against
//    unhooked, through a handle that may not end the process.
//  - the private memory that loading the library adds to the process. Goal: at most 256 KiB.
//  - the code pool after 200 load/unload cycles against after the first. Goal: no larger.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr char ListKeyPath[] = "SOFTWARE\\Orvanne\\Varrow";
constexpr char MapKeyPath[] = "SOFTWARE\\Orvanne\\PI";
constexpr int Rounds = 7;
constexpr int Cycles = 200;

std::string OwnKey() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string key(path);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

void SetStatus(const std::string& key, const char* status) {
  HKEY list;
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, ListKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &list, nullptr);
  const std::string record = std::string("A:LL:2026/01/01-00.00.00") + status;
  RegSetValueExA(list, key.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(record.c_str()), record.size() + 1);
  RegCloseKey(list);
}

LRESULT CALLBACK PassingHook(int code, WPARAM wParam, LPARAM lParam) { return CallNextHookEx(nullptr, code, wParam, lParam); }

// The fastest block seen for each measured path, in microseconds per call: the machine's scheduling
// noise only ever adds time, so the minimum over many short blocks, taken in turns with the paths it
// is compared with, is the steadiest figure.
std::map<std::string, double> g_fastest;

template <typename Body>
void Sample(const std::string& path, int calls, Body body) {
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  for (int i = 0; i < calls; ++i) body();
  QueryPerformanceCounter(&end);
  const double perCall = 1e6 * static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart / calls;
  auto [entry, fresh] = g_fastest.emplace(path, perCall);
  if (!fresh) entry->second = std::min(entry->second, perCall);
}

// A process to write into: this program again, asleep until it is ended.
PROCESS_INFORMATION StartTarget() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string command = std::string("\"") + path + "\" --sleep";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info);
  return info;
}

// One turn over every path, with the library loaded or not (prefix "bare " or "hooked ").
void SampleAll(const std::string& state, const std::string& key, HWND window, DWORD targetId) {
  constexpr int calls = 100;
  Sample(state + "registry", calls, [&] {
    HKEY list;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ListKeyPath, 0, KEY_QUERY_VALUE, &list) == ERROR_SUCCESS) {
      char data[512];
      DWORD type, size = sizeof data;
      RegQueryValueExA(list, key.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
      RegCloseKey(list);
    }
  });
  Sample(state + "hook allowed", calls, [] {
    UnhookWindowsHookEx(SetWindowsHookExA(WH_KEYBOARD, PassingHook, nullptr, GetCurrentThreadId()));
  });
  Sample(state + "key state", calls, [] { GetKeyState('A'); });
  SetStatus(key, ":DISABLE");
  Sample(state + "hook denied", calls, [] { SetWindowsHookExA(WH_KEYBOARD, PassingHook, nullptr, GetCurrentThreadId()); });
  SetStatus(key, ":ENABLE");
  Sample(state + "send message", 20 * calls, [&] { SendMessageW(window, WM_USER + 1, 0, 0); });
  const DWORD self = GetCurrentProcessId();
  Sample(state + "open process", calls, [&] { CloseHandle(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, self)); });

  // The map entry of one write, as the library stores it: the whole 260-character field.
  Sample(state + "map write", calls, [&] {
    HKEY map;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, MapKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &map, nullptr) ==
        ERROR_SUCCESS) {
      char field[261] = "c:\\some\\writer.exe";
      RegSetValueExA(map, "target.exe", 0, REG_SZ, reinterpret_cast<const BYTE*>(field), sizeof field);
      RegCloseKey(map);
    }
  });
  const HANDLE target = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, targetId);
  void* memory = VirtualAllocEx(target, nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  Sample(state + "write", calls, [&] {
    SIZE_T written = 0;
    WriteProcessMemory(target, memory, "written", 8, &written);
  });
  Sample(state + "open and write", calls, [&] {
    const HANDLE opened = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, targetId);
    SIZE_T written = 0;
    WriteProcessMemory(opened, memory, "written", 8, &written);
    CloseHandle(opened);
  });
  VirtualFreeEx(target, memory, 0, MEM_RELEASE);
  CloseHandle(target);

  // The check the exit path makes on the process's own handle; this handle may not end the process,
  // so the passed-on call fails and the process goes on.
  HANDLE ownQueryOnly = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &ownQueryOnly,
                  PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0);
  Sample(state + "own termination", calls, [&] { TerminateProcess(ownQueryOnly, 0); });
  CloseHandle(ownQueryOnly);
}

// Committed memory private to this process, in three parts: private executable memory (the hooking
// layer's trampolines and relays), other private memory (heaps) and the writable pages of mapped images,
// which become private copies when written. Wine does not keep PrivateUsage, so the address space is
// walked instead.
struct PrivateMemory {
  double code = 0, data = 0, image = 0;  // KiB
  double Total() const { return code + data + image; }
};

PrivateMemory Private() {
  PrivateMemory memory;
  MEMORY_BASIC_INFORMATION region;
  for (const char* address = nullptr; VirtualQuery(address, &region, sizeof region) == sizeof region;
       address = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State != MEM_COMMIT) continue;
    const double kib = region.RegionSize / 1024.0;
    const DWORD writable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    const DWORD executable = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    if (region.Type == MEM_PRIVATE) ((region.Protect & executable) ? memory.code : memory.data) += kib;
    else if (region.Type == MEM_IMAGE && (region.Protect & writable)) memory.image += kib;
  }
  return memory;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "--sleep") == 0) {
    Sleep(INFINITE);
    return 0;
  }
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string library(path);
  library = library.substr(0, library.rfind('\\') + 1) + "Guardlet.dll";

  const std::string key = OwnKey();
  SetStatus(key, ":ENABLE");
  const HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  PROCESS_INFORMATION target = StartTarget();
  if (!target.hProcess) {
    fprintf(stderr, "cannot start the process to write into (error %lu)\n", GetLastError());
    return 1;
  }

  const PrivateMemory start = Private();
  PrivateMemory afterFirstCycle;
  std::vector<PrivateMemory> memory;
  for (int round = 0; round < Rounds; ++round) {
    for (int turn = 0; turn < 5; ++turn) SampleAll("bare ", key, window, target.dwProcessId);
    const PrivateMemory before = Private();
    const HMODULE loaded = LoadLibraryA(library.c_str());
    if (!loaded) {
      fprintf(stderr, "cannot load %s (error %lu)\n", library.c_str(), GetLastError());
      return 1;
    }
    const PrivateMemory after = Private();
    memory.push_back({after.code - before.code, after.data - before.data, after.image - before.image});
    for (int turn = 0; turn < 5; ++turn) SampleAll("hooked ", key, window, target.dwProcessId);
    FreeLibrary(loaded);
    if (round == 0) afterFirstCycle = Private();
  }
  for (int cycle = Rounds; cycle < Cycles; ++cycle) FreeLibrary(LoadLibraryA(library.c_str()));
  const PrivateMemory afterAllCycles = Private();
  TerminateProcess(target.hProcess, 0);
  CloseHandle(target.hProcess);
  CloseHandle(target.hThread);
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanne");

  auto& t = g_fastest;
  // The judged calls do the registry work once each; what they add beyond it, relative to it.
  const double registry = t["hooked registry"];
  const auto beyond = [&](double judged, double bareCall) { return 100 * (judged - bareCall - registry) / registry; };
  printf("fastest of %d blocks per path, microseconds per call\n", Rounds * 5);
  printf("registry work (open, read one value, close)  %8.2f\n", registry);
  printf("SetWindowsHookExA+Unhook allowed: bare %6.2f  judged %6.2f  beyond registry %+6.1f %%  (goal <= 20 %%)\n",
         t["bare hook allowed"], t["hooked hook allowed"], beyond(t["hooked hook allowed"], t["bare hook allowed"]));
  printf("SetWindowsHookExA denied (made-up handle):     judged %6.2f  beyond registry %+6.1f %%  (goal <= 20 %%)\n",
         t["hooked hook denied"], beyond(t["hooked hook denied"], 0));
  printf("GetKeyState allowed:              bare %6.2f  judged %6.2f  beyond registry %+6.1f %%  (goal <= 20 %%)\n",
         t["bare key state"], t["hooked key state"], beyond(t["hooked key state"], t["bare key state"]));
  printf("pass-through SendMessageW hooked/unhooked  %6.3f  (goal <= 1.05)\n", t["hooked send message"] / t["bare send message"]);
  printf("pass-through OpenProcess hooked/unhooked   %6.3f  (goal <= 1.05)\n", t["hooked open process"] / t["bare open process"]);
  const double mapWrite = t["hooked map write"];
  printf("map entry write (create key, store 261 bytes, close)  %8.2f\n", mapWrite);
  printf("WriteProcessMemory into the latest opened: bare %6.2f  judged %6.2f  judged/(bare+map write) %6.3f  "
         "(goal <= 1.2)\n",
         t["bare write"], t["hooked write"], t["hooked write"] / (t["bare write"] + mapWrite));
  printf("OpenProcess, first write, close:           bare %6.2f  judged %6.2f  judged/(bare+map write) %6.3f\n",
         t["bare open and write"], t["hooked open and write"],
         t["hooked open and write"] / (t["bare open and write"] + mapWrite));
  printf("termination check on the own handle:       bare %6.2f  hooked %6.2f  hooked/unhooked %6.3f\n",
         t["bare own termination"], t["hooked own termination"],
         t["hooked own termination"] / t["bare own termination"]);
  std::sort(memory.begin(), memory.end(), [](auto& a, auto& b) { return a.Total() < b.Total(); });
  const PrivateMemory& added = memory[memory.size() / 2];
  printf("private memory added by loading the library  %5.0f KiB  (goal <= 256 KiB; median of %d loads)\n",
         added.Total(), Rounds);
  printf("  code blocks %.0f KiB, heap and other data %.0f KiB, written image pages %.0f KiB\n", added.code,
         added.data, added.image);
  printf("code pool (private executable memory) beyond the start: after 1 load/unload cycle %.0f KiB, after %d "
         "%.0f KiB  (goal: no larger)\n",
         afterFirstCycle.code - start.code, Cycles, afterAllCycles.code - start.code);
  printf("  all private memory beyond the start: after 1 cycle %.0f KiB, after %d %.0f KiB\n",
         afterFirstCycle.Total() - start.Total(), Cycles, afterAllCycles.Total() - start.Total());
  return 0;
}
