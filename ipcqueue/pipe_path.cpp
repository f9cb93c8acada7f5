#include "pipe_path.h"

#include <cstring>

namespace ipcqueue {

std::wstring PipePathOfQueue(const char* name) {
  if (name == nullptr) return {};
  size_t length = strnlen(name, MAX_PATH);
  // The part of a pipe name after the pipe prefix may hold no backslash.
  if (length == 0 || length >= MAX_PATH || memchr(name, '\\', length) != nullptr) return {};
  int wideLength = MultiByteToWideChar(CP_ACP, 0, name, static_cast<int>(length), nullptr, 0);
  if (wideLength <= 0) return {};
  std::wstring wideName(static_cast<size_t>(wideLength), L'\0');
  MultiByteToWideChar(CP_ACP, 0, name, static_cast<int>(length), wideName.data(), wideLength);
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  return L"\\\\.\\pipe\\Sentrel.ipcqueue." + std::to_wstring(session) + L"." + wideName;
}

}  // namespace ipcqueue
