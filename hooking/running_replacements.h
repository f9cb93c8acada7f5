// Which threads are inside a replacement (their ReentryGuard depth), so that removal can wait for them.
#pragma once
#include <windows.h>

namespace hooking {

// Allocates the per-thread slot of the guard, before any replacement can run.
void PrepareReentryGuard();

// Waits up to timeoutMs until no replacement runs on another thread; true when none does.
bool WaitForRunningReplacements(DWORD timeoutMs);

// One look, with every other thread stopped: true when none of them is inside a replacement (holds a
// guard or InsideLibrary) or has its instruction pointer in [image, image + size). Once the routines
// are restored, a thread that passes this never runs the image's code again.
bool NoOtherThreadIn(const void* image, size_t size);

// Whether the thread, stopped for a moment to look, has its instruction pointer in [image, image + size);
// true also when it cannot be looked at.
bool ThreadRunsIn(HANDLE thread, const void* image, size_t size);

// Gives the per-thread slot back; only when no replacement can run any more.
void ReleaseReentryGuard();

}  // namespace hooking
