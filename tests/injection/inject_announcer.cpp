// inject_announcer LIBRARY ANSWERED: a creator that names its new child on every served slot of the
// library the way a creator does that queued no load itself (the child suspended until the creator
// resumes it), sets ANSWERED once every loader has ended its connection, and never resumes the child:
// a creator that ends while it announces.
#include <windows.h>

#include "library_path.h"
#include "slot_announcement.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  char command[] = "inject_sleeper.exe";
  if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                      &child)) {
    return 3;
  }
  const injection::ChildAnnouncement announcement{child.dwProcessId, child.dwThreadId, 1};
  if (injection_test::AnnounceOnSlots(injection::LibraryBesideProgram(argv[1]), announcement) < 1) return 4;
  HANDLE answered = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
  if (!answered || !SetEvent(answered)) return 5;
  Sleep(INFINITE);
  return 0;
}
