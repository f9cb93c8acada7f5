// inject_circling READY: a process whose loader lists circle without coming back to their heads, which
// is what a reader in another process can meet when it follows a list while this process frees an entry
// (the freed entry's links are then the heap's own). Sets the named event READY and waits to be ended: it
// must never load, unload or end by itself, because its own loader would circle too.
#include <windows.h>
#include <winternl.h>

namespace {

// Links the last entry back to the first, leaving the head out.
void Circle(LIST_ENTRY* head) {
  if (head->Flink != head) head->Blink->Flink = head->Flink;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 3;
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[1]);
  using QueryProcess = LONG(NTAPI*)(HANDLE, PROCESSINFOCLASS, void*, ULONG, ULONG*);
  auto query = reinterpret_cast<QueryProcess>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  PROCESS_BASIC_INFORMATION basic{};
  if (!ready || !query || query(GetCurrentProcess(), ProcessBasicInformation, &basic, sizeof basic, nullptr) < 0) {
    return 3;
  }
  PEB_LDR_DATA* loader = basic.PebBaseAddress->Ldr;
  // The load-order list comes first after the loader data's header; the memory-order list is named.
  Circle(reinterpret_cast<LIST_ENTRY*>(&loader->Reserved2[1]));
  Circle(&loader->InMemoryOrderModuleList);
  SetEvent(ready);
  for (;;) Sleep(INFINITE);
}
