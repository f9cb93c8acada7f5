// The library's keeper: takes over the references that loaders hand over (injection/owner_table.h),
// watches those loaders, and once none of them is left (each let go or ended, however it ended) takes
// the replacements out, waits until no thread runs the library's code, and leaves the process.
#pragma once
#include <windows.h>

namespace guardlet {

// At the library's start in a process: opens the owner table and starts the keeper, which waits for
// loaders' offers.
void OpenOwnerTable(HMODULE self);

// On each new thread of the process, before it runs (under the loader lock): notes when it is the
// keeper's.
void NoteThreadStart();

// At the library's end, unless the process is ending: when the keeper is not the one leaving (the
// library was unloaded by its last plain reference, never handed over), it is asked to end and waited
// for until it runs none of the library's code.
void CloseOwnerTable();

}  // namespace guardlet
