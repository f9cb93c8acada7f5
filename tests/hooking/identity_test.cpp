// Who called, which process a handle names, and the per-thread guard.
#include <atomic>
#include <cstring>
#include <cwchar>
#include <string>
#include <thread>

#include "live_fixture.h"

namespace {

using hooking_test::Child;
using hooking_test::LiveHooks;

// Filled by HookExportedRoutine with the trampoline that RecordCaller calls to reach the original
// GetKeyState.
void* g_keySlot;
// Starts at a value that none of the checks below expects, so a replacement that never ran cannot
// pass them.
std::atomic<HMODULE> g_caller{reinterpret_cast<HMODULE>(1)};

// Records the module of the code that called GetKeyState, then forwards the call, so callers still
// get a real key state.
SHORT WINAPI RecordCaller(int key) {
  g_caller = CallerModule();
  return reinterpret_cast<decltype(&RecordCaller)>(g_keySlot)(key);
}

// Code in memory that belongs to no module: calls GetKeyState('A') and returns.
void* MakeStubCalling(void* routine) {
  // The page is allocated without execute rights and made executable only after the code is
  // written. A failed allocation yields nullptr, which the test asserts on.
  auto* stub = static_cast<uint8_t*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (stub == nullptr) return nullptr;
  size_t at = 0;
  auto put = [&](std::initializer_list<uint8_t> bytes) {
    for (uint8_t byte : bytes) stub[at++] = byte;
  };
  const auto address = reinterpret_cast<uintptr_t>(routine);
#if defined(__x86_64__)
  // 0x28 reserves the 32-byte home space and, with the 8-byte return address, keeps rsp 16-byte
  // aligned at the call.
  put({0x48, 0x83, 0xec, 0x28, 0x48, 0xb8});  // sub rsp,28h; mov rax,imm64
  std::memcpy(stub + at, &address, 8);
  at += 8;
  // 'A' goes in ecx as the first x64 argument, then the call goes through rax to the absolute
  // address.
  put({0xb9, 'A', 0, 0, 0, 0xff, 0xd0, 0x48, 0x83, 0xc4, 0x28, 0xc3});  // mov ecx,'A'; call rax; add rsp; ret
#else
  // In 32-bit code the argument is pushed, and the address is loaded into eax.
  put({0x6a, 'A', 0xb8});  // push 'A'; mov eax,imm32
  std::memcpy(stub + at, &address, 4);
  at += 4;
  put({0xff, 0xd0, 0xc3});  // call eax (stdcall: the callee pops); ret
#endif
  DWORD previous = 0;
  VirtualProtect(stub, 4096, PAGE_EXECUTE_READ, &previous);
  // Only the bytes written are flushed. Their count is at.
  FlushInstructionCache(GetCurrentProcess(), stub, at);
  return stub;
}

// Three callers of the same hooked routine: the test program, the DLL's exported function, and the
// stub that lies in no module.
TEST_F(LiveHooks, CallerModuleNamesTheModuleOfTheCallingCode) {
  HMODULE dll = LoadLibraryW(L"hooking_test_caller.dll");
  ASSERT_NE(dll, nullptr);
  auto callFromDll = reinterpret_cast<SHORT (*)(int)>(GetProcAddress(dll, "HookingTestCallGetKeyState"));
  ASSERT_NE(callFromDll, nullptr);
  void* stub = MakeStubCalling(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetKeyState")));
  ASSERT_NE(stub, nullptr);
  ASSERT_TRUE(hooking::HookExportedRoutine("USER32.DLL", "GetKeyState", reinterpret_cast<void*>(&RecordCaller), &g_keySlot));

  // volatile keeps this a real call from the test's own code, so the caller resolves to the main
  // module (GetModuleHandleW(nullptr)).
  volatile SHORT state = GetKeyState('A');
  (void)state;
  EXPECT_EQ(g_caller.load(), GetModuleHandleW(nullptr));
  callFromDll('A');
  EXPECT_EQ(g_caller.load(), dll);
  reinterpret_cast<void (*)()>(stub)();
  // Code outside every module resolves to nullptr, the same answer ModuleOfAddress gives for a
  // null address below.
  EXPECT_EQ(g_caller.load(), nullptr);

  hooking::UnhookAll();
  VirtualFree(stub, 0, MEM_RELEASE);
  FreeLibrary(dll);
  EXPECT_EQ(hooking::ModuleOfAddress(nullptr), nullptr);
}

// ProcessIdOfHandle must return the process id, or 0 when the handle names no process. It must
// also leave the thread's last error as it was.
TEST(ProcessIdentity, HandlesResolveToTheirProcess) {
  Child child;
  ASSERT_TRUE(child.Running());
  // A handle holding only PROCESS_TERMINATE rights must still resolve to its process.
  HANDLE terminateOnly = OpenProcess(PROCESS_TERMINATE, FALSE, child.info.dwProcessId);
  ASSERT_NE(terminateOnly, nullptr);
  HANDLE thread = GetCurrentThread();
  struct {
    const char* what;
    HANDLE handle;
    DWORD id;
  } const rows[] = {
      {"own pseudo-handle", GetCurrentProcess(), GetCurrentProcessId()},
      {"full handle", child.info.hProcess, child.info.dwProcessId},
      {"PROCESS_TERMINATE only", terminateOnly, child.info.dwProcessId},
      {"null handle", nullptr, 0},
      {"thread pseudo-handle", thread, 0},
      {"not a handle", reinterpret_cast<HANDLE>(0x7ff0), 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // 31 is set before each call and must still be there afterwards.
    SetLastError(31);
    EXPECT_EQ(hooking::ProcessIdOfHandle(row.handle), row.id);
    EXPECT_EQ(GetLastError(), 31u);
  }
  CloseHandle(terminateOnly);
}

void* g_openSlot;
std::atomic<int> g_opens{0};
// Counts every OpenProcess call while still opening the process, so the test can prove that none
// happened.
HANDLE WINAPI CountOpen(DWORD access, BOOL inherit, DWORD id) {
  g_opens.fetch_add(1);
  return reinterpret_cast<decltype(&CountOpen)>(g_openSlot)(access, inherit, id);
}

// With OpenProcess counted, the names and the handle lookup below must all be found without
// opening any process.
TEST_F(LiveHooks, ProcessExeNameFromTheProcessListWithoutOpeningTheProcess) {
  Child child;
  ASSERT_TRUE(hooking::HookExportedRoutine("kernel32.dll", "OpenProcess", reinterpret_cast<void*>(&CountOpen), &g_openSlot));
  wchar_t name[MAX_PATH];
  hooking::ProcessExeName(child.info.dwProcessId, name, MAX_PATH);
  EXPECT_EQ(_wcsicmp(name, L"hooking_test_child.exe"), 0);
  hooking::ProcessExeName(GetCurrentProcessId(), name, MAX_PATH);
  EXPECT_EQ(_wcsicmp(name, L"hooking_live_test.exe"), 0);
  // An id that names no running process yields "?".
  hooking::ProcessExeName(0x7ffffffc, name, MAX_PATH);
  EXPECT_EQ(std::wstring(name), L"?");
  wchar_t small[8];
  hooking::ProcessExeName(child.info.dwProcessId, small, 8);
  // The 8-character buffer holds the 7 letters of "hooking" plus the terminator.
  EXPECT_EQ(_wcsicmp(small, L"hooking"), 0);  // cut to fit, always terminated
  wchar_t untouched = L'x';
  // With a size of 0 nothing is written, not even a terminator.
  hooking::ProcessExeName(child.info.dwProcessId, &untouched, 0);
  EXPECT_EQ(untouched, L'x');
  hooking::ProcessIdOfHandle(child.info.hProcess);
  EXPECT_EQ(g_opens.load(), 0);
}

// entered() is true only for the first live guard on a thread. Nested guards report false, another
// thread has its own state, and the state resets once the outer guard is gone.
TEST(ReentryGuard, OnlyTheOutermostGuardOfAThreadEnters) {
  {
    hooking::ReentryGuard outer;
    EXPECT_TRUE(outer.entered());
    SetLastError(4711);
    {
      hooking::ReentryGuard inner;
      EXPECT_FALSE(inner.entered());
    }
    EXPECT_EQ(GetLastError(), 4711u);  // the guard keeps the replaced routine's last error
    bool otherThreadEntered = false;
    // The temporary guard lives only on the other thread, where no guard is open yet.
    std::thread([&] { otherThreadEntered = hooking::ReentryGuard().entered(); }).join();
    EXPECT_TRUE(otherThreadEntered);
  }
  // The outer guard has been destroyed, so a fresh one enters again.
  EXPECT_TRUE(hooking::ReentryGuard().entered());
}

// In these rows the routine follows bit 31 of the version value. Rows with it set get kernel32's
// TerminateProcess, and rows with it clear get ntdll's NtTerminateProcess.
TEST(TerminationRoutine, ChosenByTheSystemLine) {
  struct {
    DWORD version;
    const char* module;
    const char* routine;
  } const rows[] = {
      {0x23f00206, "ntdll.dll", "NtTerminateProcess"},        // Windows 10
      {0x0a280105, "ntdll.dll", "NtTerminateProcess"},        // Windows XP
      {0xc0000a04, "kernel32.dll", "TerminateProcess"},       // Windows 98
      {0x80000004, "kernel32.dll", "TerminateProcess"},       // bit 31 alone
  };
  for (const auto& row : rows) {
    const hooking::RoutineName name = hooking::TerminationRoutineFor(row.version);
    EXPECT_STREQ(name.module, row.module);
    EXPECT_STREQ(name.routine, row.routine);
  }
}

}  // namespace
