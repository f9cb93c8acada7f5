// Interface of md5.dll, the outside digest library that Hashkin.exe binds to when it loads.
// The C calling convention keeps the exported name plain on 32-bit Windows as well (see md5.def).
#pragma once

extern "C" {

// Puts the MD5 digest of the file at `path` into *digest as 32 lower-case hex digits, zero-terminated,
// in memory from LocalAlloc that the caller releases with LocalFree. *digest must be null (the empty
// text) on entry; it stays null for a null path and for anything that is not a readable file.
void __cdecl FileMD5Digest(char** digest, const char* path);

}
