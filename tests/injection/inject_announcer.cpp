// inject_announcer LIBRARY PID TID: names process PID with main thread TID on every served slot of
// LIBRARY (beside this program), whether or not this process created it. Exit code: the number of
// loaders that ended the connection, 100 on bad arguments.
#include <windows.h>

#include <cstdlib>

#include "library_path.h"
#include "slot_announcement.h"

int main(int argc, char** argv) {
  if (argc != 4) return 100;
  injection::ChildAnnouncement child{static_cast<DWORD>(strtoul(argv[2], nullptr, 10)),
                                     static_cast<DWORD>(strtoul(argv[3], nullptr, 10))};
  return injection_test::AnnounceOnSlots(injection::LibraryBesideProgram(argv[1]), child);
}
