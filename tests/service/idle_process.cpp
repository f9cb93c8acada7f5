// A process that only waits, to show what the service loads into processes that already run.
#include <windows.h>

int main() {
  Sleep(INFINITE);
  return 0;
}
