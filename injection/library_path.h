// Where the library to load lies, and the names that identify a loading request for it.
#pragma once
#include <windows.h>

#include <string>

namespace injection {

// The full path of `libraryFile` in the calling program's own folder; empty when the name is missing or
// holds a path. The DLL search path is never consulted: a library planted in the current or system
// folder must not be loaded everywhere.
std::wstring LibraryBesideProgram(const char* libraryFile);

bool IsFile(const std::wstring& path);

// Letters A to Z lowered; comparing paths this way needs no locale.
std::wstring LowerPath(std::wstring path);

// Sixteen hex digits naming a library path regardless of letter case.
std::wstring PathDigest(const std::wstring& path);

}  // namespace injection
