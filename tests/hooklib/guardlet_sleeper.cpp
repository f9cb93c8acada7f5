// guardlet_sleeper.exe: a process that only waits, copied by the tests under any executable name.
#include <windows.h>

int main() {
  Sleep(60000);
  return 0;
}
