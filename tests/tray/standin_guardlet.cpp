// Stands in for the hook library in the tray application's tests: it only loads and unloads.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
