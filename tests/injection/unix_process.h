// Stopping and continuing a process of the prefix at the Unix level, through raw Linux system calls. A
// stopped process (what a Unix debugger or job control leaves) takes under Wine none of the requests
// that other processes make of it: memory allocation, thread creation. A process created suspended, or
// held by a Windows debugger, still takes them. Wine on Linux only.
#pragma once
#include <windows.h>

#include <cstring>
#include <string>

namespace injection_test {

inline bool OnWineForLinux() {
  using HostVersion = void(CDECL*)(const char**, const char**);
  auto hostVersion = reinterpret_cast<HostVersion>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_host_version")));
  const char* system = nullptr;
  const char* release = nullptr;
  if (hostVersion) hostVersion(&system, &release);
  return system && strcmp(system, "Linux") == 0;
}

inline long LinuxCall(long number, long first = 0, long second = 0) {
  long result;
#if defined(__x86_64__)
  asm volatile("syscall" : "=a"(result) : "a"(number), "D"(first), "S"(second) : "rcx", "r11", "memory");
#else
  asm volatile("int $0x80" : "=a"(result) : "a"(number), "b"(first), "c"(second) : "memory");
#endif
  return result;
}

#if defined(__x86_64__)
constexpr long LinuxGetPid = 39, LinuxKill = 62;
#else
constexpr long LinuxGetPid = 20, LinuxKill = 37;
#endif
constexpr long UnixStop = 19, UnixContinue = 18;

inline long OwnUnixPid() { return LinuxCall(LinuxGetPid); }
inline bool SignalUnixProcess(long unixPid, long signal) { return LinuxCall(LinuxKill, unixPid, signal) == 0; }

// Whether the process is stopped, from its line in /proc (reached through Wine's drive Z:).
inline bool UnixStopped(long unixPid) {
  std::string path = "Z:\\proc\\" + std::to_string(unixPid) + "\\stat";
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char text[512] = {};
  DWORD read = 0;
  ReadFile(file, text, sizeof text - 1, &read, nullptr);
  CloseHandle(file);
  const char* afterName = strrchr(text, ')');  // "pid (name) state ..."
  return afterName && (afterName[2] == 'T' || afterName[2] == 't');
}

// Where a stopping helper leaves its Unix process id, named after its Windows process id.
inline std::string UnixPidMapping(DWORD windowsPid) { return "inject_stuck.unix_pid." + std::to_string(windowsPid); }

}  // namespace injection_test
