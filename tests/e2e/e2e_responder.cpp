// e2e_responder.exe: a process with a window that answers messages until it is closed; the load tests
// ask it (and every other window) whether it still answers.
#include <windows.h>

static LRESULT CALLBACK ResponderProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(window, msg, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = ResponderProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = "E2eResponder";
  RegisterClassA(&windowClass);
  CreateWindowExA(0, windowClass.lpszClassName, "e2e responder", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                  nullptr, instance, nullptr);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}
