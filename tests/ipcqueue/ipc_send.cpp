// ipc_send QUEUE TEXT: sends TEXT to the queue and prints the answer word in hex; exit code 1 when no
// answer came back.
#include <cstdio>
#include <cstring>

#include "ipcqueue.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  DWORD answer = 0;
  if (!ipcqueue::SendIpcMessage(argv[1], argv[2], static_cast<DWORD>(strlen(argv[2])), &answer, sizeof answer, 5000)) {
    return 1;
  }
  printf("%08lx\n", static_cast<unsigned long>(answer));
  return 0;
}
