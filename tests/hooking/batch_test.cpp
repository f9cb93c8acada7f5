// Installing and removing while other threads run the routines, and removal waiting for replacements.
#include <atomic>
#include <thread>

#include "live_fixture.h"

namespace {

using hooking_test::LiveHooks;

void* g_sendSlot;
void* g_keySlot;
void* g_asyncSlot;
std::atomic<int> g_replaced{0};

LRESULT WINAPI SendReplacement(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  hooking::ReentryGuard guard;
  g_replaced.fetch_add(1);
  const LRESULT result = reinterpret_cast<decltype(&SendReplacement)>(g_sendSlot)(window, message, wParam, lParam);
  hooking::ReapplyHook(&g_sendSlot);
  return result;
}

SHORT WINAPI KeyReplacement(int key) {
  hooking::ReentryGuard guard;
  g_replaced.fetch_add(1);
  const SHORT result = reinterpret_cast<decltype(&KeyReplacement)>(g_keySlot)(key);
  hooking::ReapplyHook(&g_keySlot);
  return result;
}

TEST_F(LiveHooks, BatchesComeAndGoWhileTwoThreadsKeepCallingTheRoutines) {
  std::atomic<bool> stop{false};
  std::atomic<int> wrongAnswers{0};
  std::atomic<int> calls{0};
  std::thread sender([&] {
    HWND window = hooking_test::CreateAnswerWindow();  // owned here, so SendMessageW calls straight in
    while (!stop) {
      if (SendMessageW(window, WM_APP, 1, 2) != 3) ++wrongAnswers;
      ++calls;
    }
    DestroyWindow(window);
  });
  std::thread poller([&] {
    while (!stop) {
      GetKeyState('A');
      ++calls;
    }
  });
  while (calls < 1000) Sleep(1);
  for (int round = 0; round < 40; ++round) {
    hooking::BeginHookBatch();
    ASSERT_TRUE(hooking::HookExportedRoutine("USER32.DLL", "SendMessageW", reinterpret_cast<void*>(&SendReplacement), &g_sendSlot));
    ASSERT_TRUE(hooking::HookExportedRoutine("USER32.DLL", "GetKeyState", reinterpret_cast<void*>(&KeyReplacement), &g_keySlot));
    hooking::EndHookBatch();
    Sleep(2);
    hooking::UnhookAll();
  }
  stop = true;
  sender.join();
  poller.join();
  EXPECT_EQ(wrongAnswers.load(), 0);
  EXPECT_GT(g_replaced.load(), 0);
}

// x64 only: the routine and the thread's registers below are x64 code. The moving of a stopped thread
// into the trampoline is one piece of code for both bitnesses, and a 32-bit process's system routines
// take the hot-patch form, which overwrites only padding and a two-byte no-op, so no thread is moved.
#if defined(__x86_64__)
void* g_sumSlot;
std::atomic<bool> g_landed{false};
void WINAPI SumReplacement(long long a, long long b) {
  reinterpret_cast<decltype(&SumReplacement)>(g_sumSlot)(a, b);
}
std::atomic<bool> g_spinning{false};
DWORD WINAPI Spin(void*) {
  g_spinning = true;
  for (;;) YieldProcessor();
}
void Landed() {
  g_landed = true;
  ExitThread(0);
}

TEST_F(LiveHooks, AThreadStoppedInsideTheOverwrittenBytesContinuesInTheTrampoline) {
  HMODULE dll = LoadLibraryW(L"hooking_test_caller.dll");
  ASSERT_NE(dll, nullptr);
  auto* sum = reinterpret_cast<uint8_t*>(GetProcAddress(dll, "HookingTestSum"));
  auto lastSum = reinterpret_cast<long long (*)()>(GetProcAddress(dll, "HookingTestLastSum"));
  ASSERT_TRUE(sum != nullptr && lastSum != nullptr);

  // A thread stopped just before the routine's second instruction (push rbx done), returning to Landed.
  // It is stopped only once it runs its own code: a thread still starting (on a loaded machine that
  // outlasts any fixed sleep) may be stopped inside the system call that switches to its start
  // routine, and that call, going on, replaces the context given here with the start routine's.
  HANDLE handle = CreateThread(nullptr, 0, Spin, nullptr, 0, nullptr);
  ASSERT_NE(handle, nullptr);
  const DWORD created = GetTickCount();
  while (!g_spinning && GetTickCount() - created < 10000) Sleep(1);
  ASSERT_TRUE(g_spinning) << "the spinning thread did not start";
  ASSERT_NE(SuspendThread(handle), static_cast<DWORD>(-1));
  CONTEXT context = {};
  context.ContextFlags = CONTEXT_FULL;
  ASSERT_TRUE(GetThreadContext(handle, &context));
  auto* frame = reinterpret_cast<uint64_t*>(((context.Rsp - 0x400) & ~uint64_t{0xF}) - 8);
  frame[0] = 0;                                   // the rbx just pushed
  frame[1] = reinterpret_cast<uint64_t>(&Landed);  // the return address
  context.Rsp = reinterpret_cast<uint64_t>(frame);
  context.Rip = reinterpret_cast<uint64_t>(sum + 1);
  context.Rcx = 20;
  context.Rdx = 22;
  ASSERT_TRUE(SetThreadContext(handle, &context));

  ASSERT_TRUE(hooking::HookExportedRoutine("hooking_test_caller.dll", "HookingTestSum",
                                           reinterpret_cast<void*>(&SumReplacement), &g_sumSlot));
  ResumeThread(handle);
  EXPECT_EQ(WaitForSingleObject(handle, 5000), WAIT_OBJECT_0);
  CloseHandle(handle);
  EXPECT_TRUE(g_landed);
  EXPECT_EQ(lastSum(), 42);
  hooking::UnhookAll();
  FreeLibrary(dll);
}
#endif

// A replacement that stays inside until released.
HANDLE g_entered;
HANDLE g_release;
std::atomic<bool> g_left{false};
constexpr int kHoldingKey = 0x7e;

SHORT WINAPI HoldingReplacement(int key) {
  hooking::ReentryGuard guard;
  if (key == kHoldingKey) {
    SetEvent(g_entered);
    WaitForSingleObject(g_release, 10000);
    Sleep(50);
    g_left = true;
  }
  return reinterpret_cast<decltype(&HoldingReplacement)>(g_asyncSlot)(key);
}

class RemovalWait : public LiveHooks {
 protected:
  void SetUp() override {
    g_left = false;
    g_entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(hooking::HookExportedRoutine("USER32.DLL", "GetAsyncKeyState",
                                             reinterpret_cast<void*>(&HoldingReplacement), &g_asyncSlot));
    caller_ = std::thread([] { GetAsyncKeyState(kHoldingKey); });
    ASSERT_EQ(WaitForSingleObject(g_entered, 5000), WAIT_OBJECT_0);
  }
  void TearDown() override {
    SetEvent(g_release);
    caller_.join();
    LiveHooks::TearDown();
    CloseHandle(g_entered);
    CloseHandle(g_release);
  }
  std::thread caller_;
};

TEST_F(RemovalWait, RemovalReturnsOnlyAfterTheRunningReplacementLeft) {
  std::thread releaser([] {
    Sleep(300);
    SetEvent(g_release);
  });
  hooking::UnhookAll();
  EXPECT_TRUE(g_left);
  releaser.join();
}

TEST_F(RemovalWait, RemovalGivesUpOnAStuckReplacementAfterItsBound) {
  const DWORD start = GetTickCount();
  hooking::UnhookAll();
  EXPECT_FALSE(g_left);
  EXPECT_LT(GetTickCount() - start, 10000u);  // bounded, not waiting for the release
}

}  // namespace
