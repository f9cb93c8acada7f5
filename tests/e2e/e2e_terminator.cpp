// e2e_terminator.exe WAIT-MS NAME...: tries to end every running process of each executable NAME, first
// with TerminateProcess, then with NtTerminateProcess, and prints one line per process:
//   <name> <pid> terminate=<result> error=<last error> nt=<status in hex>
// The first line tells whether Guardlet.dll reached this process within WAIT-MS: guardlet=<0|1>.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using NtTerminateProcessRoutine = LONG(NTAPI*)(HANDLE, LONG);

std::vector<DWORD> ProcessesNamed(const char* name) {
  std::vector<DWORD> found;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    if (lstrcmpiA(entry.szExeFile, name) == 0) found.push_back(entry.th32ProcessID);
  CloseHandle(snapshot);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const DWORD waitMs = strtoul(argv[1], nullptr, 10);
  for (DWORD start = GetTickCount(); !GetModuleHandleA("Guardlet.dll") && GetTickCount() - start < waitMs;) Sleep(20);
  printf("guardlet=%d\n", GetModuleHandleA("Guardlet.dll") ? 1 : 0);
  auto ntTerminate = reinterpret_cast<NtTerminateProcessRoutine>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtTerminateProcess"));
  for (int i = 2; i < argc; ++i) {
    for (DWORD pid : ProcessesNamed(argv[i])) {
      HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
      if (!process) {
        printf("%s %lu open-failed error=%lu\n", argv[i], pid, GetLastError());
        continue;
      }
      SetLastError(0);
      const BOOL ended = TerminateProcess(process, 9);
      const DWORD error = GetLastError();
      const LONG status = ntTerminate(process, 9);
      printf("%s %lu terminate=%d error=%lu nt=%lx\n", argv[i], pid, ended, error, static_cast<unsigned long>(status));
      CloseHandle(process);
    }
  }
  return 0;
}
