#include "wine_unix_memory.h"

#include <windows.h>

namespace hooking {

namespace {

bool UnderWine() {
  static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return wine;
}

uintptr_t ParseHex(const char*& at, const char* end) {
  uintptr_t value = 0;
  for (; at < end; ++at) {
    const char c = *at;
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) break;
    value = value * 16 + static_cast<uintptr_t>(digit);
  }
  return value;
}

// One line of the Unix process's map: "start-end perms ...". True when it is a mapping that meets the
// range and can be accessed; its bounds go to *start and *stop.
bool LineMeetsUsedMemory(const char* line, const char* end, uintptr_t begin, uintptr_t last, uintptr_t* start,
                         uintptr_t* stop) {
  const char* at = line;
  *start = ParseHex(at, end);
  if (at >= end || *at != '-') return false;
  ++at;
  *stop = ParseHex(at, end);
  if (at + 4 >= end || *at != ' ') return false;
  const bool reservation = at[1] == '-' && at[2] == '-' && at[3] == '-';
  return !reservation && *start <= last && *stop > begin;
}

}  // namespace

bool WineUnixSideUses(uintptr_t begin, size_t size, uintptr_t* start, uintptr_t* end) {
  if (!UnderWine() || size == 0) return false;
  // Wine's path for the Unix file system; read in pieces into a buffer on the stack, so that placing the
  // pool allocates nothing of its own.
  HANDLE maps = CreateFileW(L"\\\\?\\unix\\proc\\self\\maps", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (maps == INVALID_HANDLE_VALUE) {
    // Unknown: better no place than a wrong one.
    *start = begin;
    *end = begin + size;
    return true;
  }
  const uintptr_t last = begin + size - 1;
  char buffer[4096];
  size_t kept = 0;  // the start of a line that the last piece cut off
  bool used = false;
  DWORD read = 0;
  while (!used && ReadFile(maps, buffer + kept, static_cast<DWORD>(sizeof buffer - kept), &read, nullptr) && read) {
    const char* filled = buffer + kept + read;
    const char* line = buffer;
    for (const char* at = buffer; at < filled && !used; ++at) {
      if (*at != '\n') continue;
      used = LineMeetsUsedMemory(line, at, begin, last, start, end);
      line = at + 1;
    }
    kept = static_cast<size_t>(filled - line);
    if (kept == sizeof buffer) kept = 0;  // a line longer than the buffer holds no range we need
    for (size_t i = 0; i < kept; ++i) buffer[i] = line[i];
  }
  CloseHandle(maps);
  return used;
}

}  // namespace hooking
