// guardlet_host.exe: a process that loads Guardlet.dll from its own folder and performs one judged call
// per command read from standard input, answering each with one line on standard output. The tests keep
// a host running while they change the registry between its calls.
//
//   load | unload                         -> ok | fail <error>
//   cycle COUNT                           -> ok | fail: loads and unloads the library COUNT times
//   memory                                -> <KiB of committed private executable memory> <KiB of all
//                                            committed private memory> of this process
//   hook A|W TYPE [dll]                   -> <handle> <1 when UnhookWindowsHookEx took it, else 0>
//   password A|W gettext|getline|settext password|plain|static [dll]
//                                         -> <result> <text received, or UNTOUCHED>
//   keys A|K FROM TO [dll]                -> <how many of the codes read non-zero>
//   key A|K CODE                          -> <the 16-bit result in hex>
//   setkbd CODE                           -> ok (the key is down in this thread's keyboard state)
//   open PID                              -> <1 when OpenProcess gave a handle, else 0>
//   write PID | writebad PID              -> <result of WriteProcessMemory into the handle opened for PID>
//   start PATH                            -> <1 when PATH started as a process (ended again at once), else 0>
//   kill T|N PID                          -> T: <result> <last error>   N: <status in hex>
//   unloadinside                          -> <result> unloaded|loaded: a window procedure reached
//                                            through SendMessageA unloads the library, then returns
//   exit CODE                             -> the process ends through ExitProcess with that code
// "dll" makes the call from guardlet_caller.dll instead of from this executable. A and K pick
// GetAsyncKeyState and GetKeyState.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

namespace {

using CallerSetWindowsHookExFn = HHOOK (*)(BOOL, int, HOOKPROC, HINSTANCE, DWORD);
using CallerSendMessageFn = LRESULT (*)(BOOL, HWND, UINT, WPARAM, LPARAM);
using CallerKeyStateFn = SHORT (*)(BOOL, int);
using NtTerminateProcessFn = LONG(NTAPI*)(HANDLE, LONG);

HMODULE g_library = nullptr;
HMODULE g_caller = nullptr;
std::map<DWORD, HANDLE> g_opened;

std::string OwnFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  return folder.substr(0, folder.rfind('\\') + 1);
}

FARPROC CallerRoutine(const char* name) {
  if (!g_caller) g_caller = LoadLibraryA((OwnFolder() + "guardlet_caller.dll").c_str());
  return g_caller ? GetProcAddress(g_caller, name) : nullptr;
}

LRESULT CALLBACK PassingHookProcedure(int code, WPARAM wParam, LPARAM lParam) {
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

std::string Hook(bool wide, int type, bool fromDll) {
  // A global low-level hook names this module; the others hook this thread only.
  const HINSTANCE module = type == WH_KEYBOARD_LL ? GetModuleHandleA(nullptr) : nullptr;
  const DWORD thread = type == WH_KEYBOARD_LL ? 0 : GetCurrentThreadId();
  HHOOK handle;
  if (fromDll) {
    auto call = reinterpret_cast<CallerSetWindowsHookExFn>(CallerRoutine("CallerSetWindowsHookEx"));
    handle = call(wide, type, PassingHookProcedure, module, thread);
  } else {
    handle = wide ? SetWindowsHookExW(type, PassingHookProcedure, module, thread)
                  : SetWindowsHookExA(type, PassingHookProcedure, module, thread);
  }
  const bool unhooked = handle && UnhookWindowsHookEx(handle);
  return std::to_string(reinterpret_cast<uintptr_t>(handle)) + (unhooked ? " 1" : " 0");
}

HWND TextWindow(const std::string& kind) {
  static std::map<std::string, HWND> windows;
  HWND& window = windows[kind];
  if (!window) {
    const char* className = kind == "static" ? "STATIC" : "EDIT";
    const DWORD style = kind == "plain" ? WS_POPUP : WS_POPUP | ES_PASSWORD;  // 0x20 also for the static
    window = CreateWindowExA(0, className, kind == "password" ? "secret" : kind.c_str(), style, 0, 0, 100, 20,
                             nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  return window;
}

std::string Password(bool wide, const std::string& request, const std::string& kind, bool fromDll) {
  const UINT message = request == "getline" ? EM_GETLINE : request == "settext" ? WM_SETTEXT : WM_GETTEXT;
  constexpr size_t capacity = 64;
  // The buffer is filled with a pattern first, so that a request that was never sent is recognisable.
  char narrow[capacity];
  wchar_t wideText[capacity];
  memset(narrow, 'u', sizeof narrow);
  for (wchar_t& c : wideText) c = L'u';
  WPARAM wParam = capacity;
  LPARAM lParam = wide ? reinterpret_cast<LPARAM>(wideText) : reinterpret_cast<LPARAM>(narrow);
  if (message == EM_GETLINE) {
    wParam = 0;  // line number; the buffer's first word holds its size
    if (wide) *reinterpret_cast<WORD*>(wideText) = capacity - 1;
    else *reinterpret_cast<WORD*>(narrow) = capacity - 1;
  } else if (message == WM_SETTEXT) {
    wParam = 0;
    lParam = wide ? reinterpret_cast<LPARAM>(L"secret") : reinterpret_cast<LPARAM>("secret");
  }
  char before[capacity];
  wchar_t beforeWide[capacity];
  memcpy(before, narrow, sizeof before);
  memcpy(beforeWide, wideText, sizeof beforeWide);

  const HWND window = TextWindow(kind);
  LRESULT result;
  if (fromDll) {
    auto call = reinterpret_cast<CallerSendMessageFn>(CallerRoutine("CallerSendMessage"));
    result = call(wide, window, message, wParam, lParam);
  } else {
    result = wide ? SendMessageW(window, message, wParam, lParam) : SendMessageA(window, message, wParam, lParam);
  }

  std::string text;
  if (message == WM_SETTEXT) {
    text = "-";
  } else if (wide ? memcmp(beforeWide, wideText, sizeof wideText) == 0 : memcmp(before, narrow, sizeof narrow) == 0) {
    text = "UNTOUCHED";
  } else {
    const size_t length = message == EM_GETLINE ? static_cast<size_t>(result) : capacity;
    for (size_t i = 0; i < length && i < capacity - 1; ++i) {
      const int c = wide ? wideText[i] : narrow[i];
      if (c == 0) break;
      text += static_cast<char>(c);
    }
  }
  return std::to_string(result) + " " + text;
}

SHORT KeyState(bool async, int code, bool fromDll) {
  if (fromDll) {
    static auto call = reinterpret_cast<CallerKeyStateFn>(CallerRoutine("CallerKeyState"));
    return call(async, code);
  }
  return async ? GetAsyncKeyState(code) : GetKeyState(code);
}

std::string Write(DWORD pid, bool toValidMemory) {
  const auto opened = g_opened.find(pid);
  if (opened == g_opened.end()) return "0";
  void* target = reinterpret_cast<void*>(1);  // never writable
  if (toValidMemory) {
    target = VirtualAllocEx(opened->second, nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  }
  const char data[] = "written";
  SIZE_T written = 0;
  return std::to_string(WriteProcessMemory(opened->second, target, data, sizeof data, &written));
}

std::string Start(const std::string& exePath) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  std::string commandLine = "\"" + exePath + "\"";
  if (!CreateProcessA(exePath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info)) {
    return "0";
  }
  TerminateProcess(info.hProcess, 0);
  WaitForSingleObject(info.hProcess, 5000);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  return "1";
}

std::string Kill(bool throughNt, DWORD pid) {
  const HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
  if (!process) return "open-failed";
  std::string answer;
  if (throughNt) {
    auto terminate = reinterpret_cast<NtTerminateProcessFn>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtTerminateProcess"));
    char status[16];
    snprintf(status, sizeof status, "%lx", static_cast<unsigned long>(terminate(process, 9)));
    answer = status;
  } else {
    SetLastError(0);
    const BOOL ended = TerminateProcess(process, 9);
    answer = std::to_string(ended) + " " + std::to_string(GetLastError());
  }
  CloseHandle(process);
  return answer;
}

LRESULT CALLBACK UnloadingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_APP) return DefWindowProcA(window, message, wParam, lParam);
  if (g_library && FreeLibrary(g_library)) g_library = nullptr;
  return 42;
}

std::string UnloadInsideSendMessage() {
  static HWND window = [] {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = UnloadingProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "GuardletHostUnloading";
    RegisterClassA(&windowClass);
    return CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           windowClass.hInstance, nullptr);
  }();
  const LRESULT result = SendMessageA(window, WM_APP, 0, 0);
  return std::to_string(result) + (g_library ? " loaded" : " unloaded");
}

std::string Cycle(int count) {
  const std::string library = OwnFolder() + "Guardlet.dll";
  for (int i = 0; i < count; ++i) {
    const HMODULE loaded = LoadLibraryA(library.c_str());
    if (!loaded || !FreeLibrary(loaded)) return "fail";
  }
  return "ok";
}

// What the hooking layer's code pool occupies (this program has no private code of its own), and all
// private memory, heaps included.
std::string PrivateMemoryKiB() {
  const DWORD executable = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  SIZE_T code = 0, all = 0;
  MEMORY_BASIC_INFORMATION region;
  for (const char* address = nullptr; VirtualQuery(address, &region, sizeof region) == sizeof region;
       address = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State != MEM_COMMIT || region.Type != MEM_PRIVATE) continue;
    all += region.RegionSize;
    if (region.Protect & executable) code += region.RegionSize;
  }
  return std::to_string(code / 1024) + " " + std::to_string(all / 1024);
}

std::string Perform(const std::string& line) {
  std::istringstream in(line);
  std::string command, a, b, c, d;
  in >> command >> a >> b >> c >> d;
  const auto number = [](const std::string& text) { return static_cast<int>(strtol(text.c_str(), nullptr, 0)); };

  if (command == "load") {
    g_library = LoadLibraryA((OwnFolder() + "Guardlet.dll").c_str());
    return g_library ? "ok" : "fail " + std::to_string(GetLastError());
  }
  if (command == "cycle") return Cycle(number(a));
  if (command == "memory") return PrivateMemoryKiB();
  if (command == "unload") return g_library && FreeLibrary(g_library) ? (g_library = nullptr, "ok") : "fail";
  if (command == "hook") return Hook(a == "W", number(b), c == "dll");
  if (command == "password") return Password(a == "W", b, c, d == "dll");
  if (command == "keys") {
    int nonZero = 0;
    for (int code = number(b); code <= number(c); ++code) nonZero += KeyState(a == "A", code, d == "dll") != 0;
    return std::to_string(nonZero);
  }
  if (command == "key") {
    char value[8];
    snprintf(value, sizeof value, "%04x", static_cast<unsigned short>(KeyState(a == "A", number(b), false)));
    return value;
  }
  if (command == "setkbd") {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[number(a) & 0xFF] = 0x80;
    return SetKeyboardState(keys) ? "ok" : "fail";
  }
  if (command == "open") {
    const HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION, FALSE, number(a));
    if (process) g_opened[number(a)] = process;
    return process ? "1" : "0";
  }
  if (command == "write" || command == "writebad") return Write(number(a), command == "write");
  if (command == "start") return Start(a);
  if (command == "kill") return Kill(a == "N", number(b));
  if (command == "unloadinside") return UnloadInsideSendMessage();
  if (command == "exit") ExitProcess(number(a));
  return "unknown";
}

}  // namespace

int main() {
  char line[512];
  while (fgets(line, sizeof line, stdin)) {
    const std::string answer = Perform(line);
    printf("%s\n", answer.c_str());
    fflush(stdout);
  }
  return 0;
}
