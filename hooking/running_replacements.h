// Which threads are inside a replacement (their ReentryGuard depth), so that removal can wait for them.
#pragma once
#include <windows.h>

namespace hooking {

// Allocates the per-thread slot of the guard, before any replacement can run.
void PrepareReentryGuard();

// Waits up to timeoutMs until no replacement runs on another thread; true when none does.
bool WaitForRunningReplacements(DWORD timeoutMs);

// Gives the per-thread slot back; only when no replacement can run any more.
void ReleaseReentryGuard();

}  // namespace hooking
