// Where a queue lives and how one message travels on it.
#pragma once
#include <windows.h>

#include <string>

namespace ipcqueue {

// Every message starts with the size of the answer buffer the sender wants back (32 bits, little-endian),
// followed by the message bytes.
inline constexpr DWORD MessageHeaderBytes = 4;
inline constexpr DWORD MinAnswerBytes = 4;

// The pipe that serves `name` for the caller's session, like a named object of the session's namespace;
// empty for a missing, empty or too long name, or one holding a backslash.
std::wstring PipePathOfQueue(const char* name);

}  // namespace ipcqueue
