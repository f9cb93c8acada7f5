// e2e_hammer.exe CALLS: loads Guardlet.dll and lets eight threads make CALLS rounds each of the judged
// calls (low-level, keyboard and get-message hooks in both widths, both key-state routines, text
// requests to a password field) while another process rewrites and deletes this program's list value.
// Prints "calls <total>" and "done"; a crash shows as a missing "done".
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int Threads = 8;
std::atomic<long> g_calls{0};

LRESULT CALLBACK PassingHook(int code, WPARAM wParam, LPARAM lParam) { return CallNextHookEx(nullptr, code, wParam, lParam); }

void Hook(bool wide, int type, DWORD thread) {
  const HINSTANCE module = thread ? nullptr : GetModuleHandleA(nullptr);
  HHOOK handle = wide ? SetWindowsHookExW(type, PassingHook, module, thread)
                      : SetWindowsHookExA(type, PassingHook, module, thread);
  if (handle) UnhookWindowsHookEx(handle);  // a made-up handle is refused here, as for any program
  ++g_calls;
}

void Hammer(int rounds, HWND password) {
  const DWORD thread = GetCurrentThreadId();
  for (int round = 0; round < rounds; ++round) {
    switch (round % 6) {
      case 0: Hook(((round / 6) & 1) != 0, WH_KEYBOARD_LL, 0); break;
      case 1: Hook(((round / 6) & 1) != 0, WH_KEYBOARD, thread); break;
      case 2: Hook(((round / 6) & 1) != 0, WH_GETMESSAGE, thread); break;
      case 3:
        for (int key = 8; key < 0x60; ++key) GetAsyncKeyState(key);
        g_calls += 0x58;
        break;
      case 4:
        for (int key = 8; key < 0x60; ++key) GetKeyState(key);
        g_calls += 0x58;
        break;
      default: {
        char text[32];
        SendMessageTimeoutA(password, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 5000, nullptr);
        SendMessageA(password, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        g_calls += 2;
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? atoi(argv[1]) : 1000;
  char path[MAX_PATH];
  std::string folder(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
  folder.erase(folder.find_last_of('\\') + 1);
  if (!LoadLibraryA((folder + "Guardlet.dll").c_str())) return 3;
  HWND password = CreateWindowExA(0, "EDIT", "secret", WS_POPUP | ES_PASSWORD, 0, 0, 100, 20, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
  std::atomic<int> running{Threads};
  std::vector<std::thread> threads;
  for (int i = 0; i < Threads; ++i)
    threads.emplace_back([&] {
      Hammer(rounds, password);
      --running;
    });
  // The password field lives on this thread: answer the workers' requests until they are done.
  while (running > 0) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  for (std::thread& t : threads) t.join();
  printf("calls %ld\ndone\n", g_calls.load());
  fflush(stdout);
  return 0;
}
