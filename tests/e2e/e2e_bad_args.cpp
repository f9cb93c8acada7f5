// e2e_bad_args.exe ROUNDS: feeds bad arguments to every routine that Guardlet.dll replaces. Each case runs
// once before the library is loaded (the real routine's answer) and ROUNDS times with it loaded; the
// result, the last-error value and any output buffer must come back the same. Prints one line per
// differing answer, then "tried <calls with the library> differing <count>" and "done"; the exit code
// is 0 when nothing differed. A crash of this host shows as a missing "done".
#include <windows.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using NtTerminateProcessRoutine = LONG(NTAPI*)(HANDLE, LONG);

// Because every case stores this value just before its call, the error field shows what that call
// did to the last error, not what an earlier case left behind.
constexpr DWORD Untouched = 0x0BAD0BAD;  // a last-error value that only a routine that sets one changes

// Used wherever a case needs a valid procedure; it passes every event on, so a hook that is
// briefly installed changes nothing.
LRESULT CALLBACK PassingHook(int code, WPARAM wParam, LPARAM lParam) { return CallNextHookEx(nullptr, code, wParam, lParam); }

std::string Answer(uintptr_t result) {
  char text[64];
  // GetLastError is read as an argument before snprintf runs, so it holds the value the tested
  // routine left. The longest text, 7 + 16 hex digits + 7 + 10 digits, fits in 64 bytes.
  snprintf(text, sizeof text, "result=%llx error=%lu", static_cast<unsigned long long>(result), GetLastError());
  return text;
}

// Every byte is shown as two hex digits, even bytes after a terminator, so a change anywhere in
// the buffer counts as a difference; an 8-byte buffer adds 16 digits.
std::string WithBuffer(std::string answer, const void* buffer, size_t size) {
  answer += " buffer=";
  for (size_t i = 0; i < size; ++i) {
    char hex[3];
    // Casting to unsigned char keeps a byte above 0x7f from being sign-extended into many f
    // digits.
    snprintf(hex, sizeof hex, "%02x", static_cast<const unsigned char*>(buffer)[i]);
    answer += hex;
  }
  return answer;
}

struct Case {
  const char* name;
  // Must give the same text on every run for the same behaviour, since the answer from before the
  // library was loaded is compared with each later round.
  std::function<std::string()> call;
};

// The lambdas capture the window, process handle and page by value, so the run without the library
// and every later round use exactly the same inputs.
std::vector<Case> Cases(HWND password, HANDLE ownProcess, void* ownPage) {
  // Static, so the source buffer of the write cases keeps the same address and contents across
  // runs; sizeof data is 8, terminator included.
  static const char data[] = "written";
  const HINSTANCE self = GetModuleHandleA(nullptr);
  auto hook = [](bool wide, int type, HOOKPROC procedure, HINSTANCE module, DWORD thread) {
    SetLastError(Untouched);
    HHOOK handle = wide ? SetWindowsHookExW(type, procedure, module, thread)
                        : SetWindowsHookExA(type, procedure, module, thread);
    std::string answer = Answer(reinterpret_cast<uintptr_t>(handle));
    // Any hook that succeeds is removed at once, so no hook is left over into the next case or
    // round.
    if (handle) UnhookWindowsHookEx(handle);
    return answer;
  };
  auto send = [](bool wide, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SetLastError(Untouched);
    LRESULT result = wide ? SendMessageW(window, message, wParam, lParam) : SendMessageA(window, message, wParam, lParam);
    return Answer(static_cast<uintptr_t>(result));
  };
  // All 8 bytes start as 'u'. For EM_GETLINE, firstWord is the buffer size the edit control reads
  // from the first word; for WM_GETTEXT 0x7575 keeps the start as "uu", so a routine that writes
  // nothing leaves all 16 digits as 75. The wParam values and words in the cases keep every
  // request within the 8 bytes.
  auto sendInto = [send](bool wide, HWND window, UINT message, WPARAM wParam, WORD firstWord) {
    char buffer[8];
    memset(buffer, 'u', sizeof buffer);
    memcpy(buffer, &firstWord, sizeof firstWord);
    return WithBuffer(send(wide, window, message, wParam, reinterpret_cast<LPARAM>(buffer)), buffer, sizeof buffer);
  };
  auto keyState = [](bool async, int code) {
    SetLastError(Untouched);
    // SHORT goes through uint16_t, so a set top bit prints as 8000 rather than as a sign-extended
    // 64-bit value.
    return Answer(static_cast<uint16_t>(async ? GetAsyncKeyState(code) : GetKeyState(code)));
  };
  auto write = [](HANDLE process, void* address, const void* source, SIZE_T size, bool countWritten) {
    // Starting at 12345 shows whether the routine stored a count; with countWritten false it gets
    // no pointer and 12345 must come back.
    SIZE_T written = 12345;
    SetLastError(Untouched);
    BOOL ok = WriteProcessMemory(process, address, source, size, countWritten ? &written : nullptr);
    return Answer(ok) + " written=" + std::to_string(written);
  };
  auto open = [](DWORD access, DWORD pid) {
    SetLastError(Untouched);
    HANDLE process = OpenProcess(access, FALSE, pid);
    // Only success or failure is recorded, since a new handle's value can differ from call to
    // call; the handle is closed right away.
    std::string answer = Answer(process != nullptr);
    if (process) CloseHandle(process);
    return answer;
  };
  auto terminate = [](HANDLE process) {
    SetLastError(Untouched);
    return Answer(TerminateProcess(process, 7));
  };
  // The native routine is called directly, beside TerminateProcess; the status is cast to ULONG so
  // a failure code prints as 8 hex digits.
  auto ntTerminate = reinterpret_cast<NtTerminateProcessRoutine>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtTerminateProcess"));
  const auto garbageWindow = reinterpret_cast<HWND>(0x7654321);
  const auto garbageHandle = reinterpret_cast<HANDLE>(0x7654320);
  const auto garbageModule = reinterpret_cast<HINSTANCE>(0x12340000);
  void* neverWritable = reinterpret_cast<void*>(1);

  // "write past the page" starts 4090 bytes into the writable page, so the 8 bytes reach byte 4098
  // and cross 2 bytes into the reserved no-access page; "written" then shows how much of a partial
  // write landed.
  return {
      {"hook huge type", [=] { return hook(false, INT_MAX, PassingHook, self, 0); }},
      {"hook negative type", [=] { return hook(true, -1000, PassingHook, self, 0); }},
      {"hook type 1000", [=] { return hook(false, 1000, PassingHook, self, 0); }},
      {"hook low-level null procedure", [=] { return hook(false, WH_KEYBOARD_LL, nullptr, self, 0); }},
      {"hook low-level null procedure W", [=] { return hook(true, WH_KEYBOARD_LL, nullptr, self, 0); }},
      {"hook keyboard garbage module", [=] { return hook(false, WH_KEYBOARD, PassingHook, garbageModule, 0); }},
      {"hook keyboard no module global", [=] { return hook(true, WH_KEYBOARD, PassingHook, nullptr, 0); }},
      {"hook get-message missing thread", [=] { return hook(true, WH_GETMESSAGE, PassingHook, nullptr, 0xFFFFFFF0); }},
      {"hook keyboard null procedure thread", [=] { return hook(false, WH_KEYBOARD, nullptr, nullptr, GetCurrentThreadId()); }},
      {"async key -1", [=] { return keyState(true, -1); }},
      {"async key 256", [=] { return keyState(true, 256); }},
      {"async key INT_MIN", [=] { return keyState(true, INT_MIN); }},
      {"key -1", [=] { return keyState(false, -1); }},
      {"key INT_MAX", [=] { return keyState(false, INT_MAX); }},
      {"key 0x10041", [=] { return keyState(false, 0x10041); }},
      {"text from garbage window", [=] { return send(false, garbageWindow, WM_GETTEXT, 64, 0); }},
      {"text W from garbage window", [=] { return send(true, garbageWindow, WM_GETTEXT, 64, 0); }},
      {"text from null window", [=] { return sendInto(false, nullptr, WM_GETTEXT, 8, 0); }},
      {"password text null buffer size 0", [=] { return send(false, password, WM_GETTEXT, 0, 0); }},
      {"password text W null buffer size 0", [=] { return send(true, password, WM_GETTEXT, 0, 0); }},
      {"password text size 0", [=] { return sendInto(false, password, WM_GETTEXT, 0, 0x7575); }},
      {"password text size 1", [=] { return sendInto(false, password, WM_GETTEXT, 1, 0x7575); }},
      {"password text W size 1", [=] { return sendInto(true, password, WM_GETTEXT, 1, 0x7575); }},
      {"password line size word 0", [=] { return sendInto(false, password, EM_GETLINE, 0, 0); }},
      {"password line size word 1", [=] { return sendInto(false, password, EM_GETLINE, 0, 1); }},
      {"password line W size word 1", [=] { return sendInto(true, password, EM_GETLINE, 0, 1); }},
      {"password line missing line", [=] { return sendInto(false, password, EM_GETLINE, 99, 4); }},
      {"open pid 0", [=] { return open(PROCESS_ALL_ACCESS, 0); }},
      {"open missing pid", [=] { return open(PROCESS_VM_WRITE | PROCESS_VM_OPERATION, 0x7FFFFFF0); }},
      {"open no access", [=] { return open(0, 0x7FFFFFF0); }},
      {"write null handle", [=] { return write(nullptr, ownPage, data, sizeof data, true); }},
      {"write garbage handle", [=] { return write(garbageHandle, ownPage, data, sizeof data, true); }},
      {"write garbage handle no count", [=] { return write(garbageHandle, ownPage, data, sizeof data, false); }},
      {"write never-writable address", [=] { return write(ownProcess, neverWritable, data, sizeof data, true); }},
      {"write null address", [=] { return write(ownProcess, nullptr, data, sizeof data, true); }},
      {"write null source", [=] { return write(ownProcess, ownPage, nullptr, 16, true); }},
      {"write huge size", [=] { return write(ownProcess, ownPage, data, SIZE_MAX / 2, true); }},
      {"write past the page", [=] { return write(ownProcess, static_cast<char*>(ownPage) + 4090, data, sizeof data, true); }},
      {"write kernel address", [=] { return write(ownProcess, reinterpret_cast<void*>(~uintptr_t{0} - 15), data, sizeof data, true); }},
      {"terminate null handle", [=] { return terminate(nullptr); }},
      {"terminate garbage handle", [=] { return terminate(garbageHandle); }},
      {"nt-terminate garbage handle", [=] { return Answer(static_cast<ULONG>(ntTerminate(garbageHandle, 7))); }},
  };
}

}  // namespace

int main(int argc, char** argv) {
  // With no argument there is one round; 0 or text that atoi cannot read gives no rounds, so tried
  // is 0 and the exit code is 0.
  const int rounds = argc > 1 ? atoi(argv[1]) : 1;
  HWND password = CreateWindowExA(0, "EDIT", "secret", WS_POPUP | ES_PASSWORD, 0, 0, 100, 20, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
  // Opened by id, so that the library sees an open and a write into "another" process.
  HANDLE ownProcess = OpenProcess(PROCESS_VM_WRITE | PROCESS_VM_OPERATION | PROCESS_QUERY_INFORMATION, FALSE,
                                  GetCurrentProcessId());
  // One writable page followed by a reserved one that cannot be written.
  void* ownPage = VirtualAlloc(nullptr, 2 * 4096, MEM_RESERVE, PAGE_NOACCESS);
  // Only the first page is committed; the second stays reserved with no access, which the
  // past-the-page case relies on.
  VirtualAlloc(ownPage, 4096, MEM_COMMIT, PAGE_READWRITE);
  const std::vector<Case> cases = Cases(password, ownProcess, ownPage);

  std::vector<std::string> real;
  // The real answers are collected before the library is in the process, and their order matches
  // the cases by index.
  for (const Case& c : cases) real.push_back(c.call());

  char library[MAX_PATH];
  // GetModuleFileNameA returns the number of chars written, so the string holds exactly the path;
  // erasing after the last backslash leaves the folder.
  std::string path(library, GetModuleFileNameA(nullptr, library, MAX_PATH));
  path.erase(path.find_last_of('\\') + 1);
  if (!LoadLibraryA((path + "Guardlet.dll").c_str())) {
    printf("Guardlet.dll did not load: %lu\n", GetLastError());
    // Exit code 3 keeps a load failure apart from exit code 1, which means differing answers.
    return 3;
  }
  long tried = 0, differing = 0;
  for (int round = 0; round < rounds; ++round) {
    for (size_t i = 0; i < cases.size(); ++i) {
      const std::string answer = cases[i].call();
      ++tried;
      // The whole text is compared, so result, last error, written count and buffer must all
      // match.
      if (answer != real[i]) {
        ++differing;
        printf("differs: %s: real %s, replaced %s\n", cases[i].name, real[i].c_str(), answer.c_str());
      }
    }
  }
  printf("tried %ld differing %ld\ndone\n", tried, differing);
  // The flush makes the final lines reach a pipe before the process ends.
  fflush(stdout);
  return differing == 0 ? 0 : 1;
}
