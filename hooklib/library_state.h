// Per-process state of the library, shared by its replacements. Every process holding the library has
// its own copy; nothing is locked: each element is read and written whole.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "records.h"

namespace guardlet {

inline constexpr int FirstPolledKey = 0x30;
inline constexpr int PolledKeyCount = 26;  // 0x30 to 0x49: digits, seven unused codes, A to I

// The verdict of the latest evaluation in this process, by any replacement on any thread.
extern std::atomic<int> DecisionState;
// Set until the first text request to a password-style window has been evaluated.
extern std::atomic<bool> PasswordReadPending;
// The latest OpenProcess of this process: its result (0 when it failed) and the id it was asked for.
extern std::atomic<HANDLE> LastOpenedProcess;
extern std::atomic<DWORD> LastOpenedProcessId;
// Counts this process's OpenProcess calls, so that what was learnt about the latest opened process is
// known to be about that one.
extern std::atomic<uint32_t> LastOpenedGeneration;
// Codes of the polled range asked for while this process was not yet judged; never cleared.
extern std::atomic<bool> PolledKeys[PolledKeyCount];
// The lower-cased full path of this process's executable.
extern wchar_t OwnProgramKey[MAX_PATH];
// The lower-cased name of this process's executable as the system's process list gives it.
extern wchar_t OwnProcessName[MAX_PATH];

// Puts every element back to its value at load and computes OwnProgramKey and OwnProcessName.
void ResetLibraryState();

// Seeds the fake hook handle generator.
void SeedFakeHandleGenerator(uint32_t seed);
// A pseudo-random whole number from 1 to 10000, uniformly drawn.
uint32_t DrawFakeHookHandle();

}  // namespace guardlet
