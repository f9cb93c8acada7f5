// e2e_spawner.exe [CHILD-PROGRAM]: tells whether Guardlet.dll was in this process when its main began,
// and starts CHILD-PROGRAM (a full path, without arguments) with the same output, waiting for it. Prints
//   bits=<32|64> at_main=<1 when the library was there as main began>
// before its child's line, so that a 64-bit parent and a 32-bit child (or the other way round) give two
// lines in that order.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  const bool atMain = GetModuleHandleA("Guardlet.dll") != nullptr;
  printf("bits=%d at_main=%d\n", static_cast<int>(sizeof(void*) * 8), atMain ? 1 : 0);
  fflush(stdout);
  if (argc < 2) return 0;
  std::string command = std::string("\"") + argv[1] + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child)) {
    printf("start failed %lu\n", GetLastError());
    return 1;
  }
  WaitForSingleObject(child.hProcess, 30000);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return 0;
}
