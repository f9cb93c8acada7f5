// A process for the tests to end: waits until it is terminated.
#include <windows.h>

int main() {
  Sleep(60000);
  return 0;
}
