// Stands in for the hook library in the service's lifecycle test: loads anywhere and does nothing.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
