/*
 * Names the routine that ends the process, chosen by the GetVersion value's top bit.
 */
#include "hooking.h"

namespace hooking {

RoutineName TerminationRoutineFor(DWORD getVersionValue) {
  if ((getVersionValue & 0x80000000u) != 0) return {"kernel32.dll", "TerminateProcess"};  // Windows 9x
  return {"ntdll.dll", "NtTerminateProcess"};
}

}  // namespace hooking
