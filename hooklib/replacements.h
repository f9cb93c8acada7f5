// The library's replacements of system routines and the trampoline slots through which they reach the
// routines' own code. Each has exactly the parameters, result and calling convention of its routine.
#pragma once
#include <windows.h>

namespace guardlet {

// Keyboard hooks and password-field text requests, judged by the calling module.
extern void* SetWindowsHookExATrampoline;
extern void* SetWindowsHookExWTrampoline;
extern void* SendMessageATrampoline;
extern void* SendMessageWTrampoline;
HHOOK WINAPI SetWindowsHookExACallback(int hookType, HOOKPROC procedure, HINSTANCE module, DWORD threadId);
HHOOK WINAPI SetWindowsHookExWCallback(int hookType, HOOKPROC procedure, HINSTANCE module, DWORD threadId);
LRESULT WINAPI SendMessageACallback(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI SendMessageWCallback(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Key-state polling, judged by the process's own executable.
extern void* GetAsyncKeyStateTrampoline;
extern void* GetKeyStateTrampoline;
SHORT WINAPI GetAsyncKeyStateCallback(int virtualKey);
SHORT WINAPI GetKeyStateCallback(int virtualKey);

// Writes into other processes (the injection map) and the protection of the product's processes.
extern void* OpenProcessTrampoline;
extern void* WriteProcessMemoryTrampoline;
extern void* NtTerminateProcessTrampoline;
extern void* TerminateProcessTrampoline;
HANDLE WINAPI OpenProcessCallback(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
BOOL WINAPI WriteProcessMemoryCallback(HANDLE process, LPVOID baseAddress, LPCVOID buffer, SIZE_T size,
                                       SIZE_T* bytesWritten);
LONG NTAPI NtTerminateProcessCallback(HANDLE process, LONG exitStatus);  // the NT line
BOOL WINAPI TerminateProcessCallback(HANDLE process, UINT exitCode);     // Windows 9x

}  // namespace guardlet
