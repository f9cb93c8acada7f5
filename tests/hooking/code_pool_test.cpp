// The code pool across hooks that come and go: a routine hooked again takes its old trampoline back,
// unless the routine's first bytes have changed since.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "code_pool.h"
#include "live_fixture.h"

namespace {

using hooking_test::LiveHooks;

void* g_keySlot;
std::atomic<int> g_keyCalls{0};

SHORT WINAPI CountingKeyState(int key) {
  g_keyCalls.fetch_add(1);
  return reinterpret_cast<decltype(&CountingKeyState)>(g_keySlot)(key);
}

TEST_F(LiveHooks, ARoutineHookedAgainRunsThroughItsOldTrampoline) {
  void* trampolines[3] = {};
  for (void*& trampoline : trampolines) {
    ASSERT_TRUE(hooking::HookExportedRoutine("USER32.DLL", "GetKeyState", reinterpret_cast<void*>(&CountingKeyState),
                                             &g_keySlot));
    trampoline = g_keySlot;
    const int before = g_keyCalls.load();
    GetKeyState('A');
    EXPECT_EQ(g_keyCalls.load(), before + 1);
    hooking::UnhookAll();
    GetKeyState('A');
    EXPECT_EQ(g_keyCalls.load(), before + 1);
  }
  EXPECT_EQ(trampolines[1], trampolines[0]);
  EXPECT_EQ(trampolines[2], trampolines[0]);
}

#if defined(__x86_64__)
void* g_sumSlot;
std::atomic<int> g_sumCalls{0};

long long SumReplacement(long long a, long long b) {
  g_sumCalls.fetch_add(1);
  return reinterpret_cast<long long (*)(long long, long long)>(g_sumSlot)(a, b);
}

TEST_F(LiveHooks, ARoutineWhoseFirstBytesChangedGetsAFreshTrampoline) {
  HMODULE dll = LoadLibraryW(L"hooking_test_caller.dll");
  ASSERT_NE(dll, nullptr);
  auto* sum = reinterpret_cast<uint8_t*>(GetProcAddress(dll, "HookingTestSum"));
  auto lastSum = reinterpret_cast<long long (*)()>(GetProcAddress(dll, "HookingTestLastSum"));
  ASSERT_TRUE(sum != nullptr && lastSum != nullptr);
  auto callSum = reinterpret_cast<void (*)(long long, long long)>(sum);

  ASSERT_TRUE(hooking::HookExportedRoutine("hooking_test_caller.dll", "HookingTestSum",
                                           reinterpret_cast<void*>(&SumReplacement), &g_sumSlot));
  void* const first = g_sumSlot;
  hooking::UnhookAll();

  // mov %rcx,%rax written the other way (48 8b c1 for 48 89 c8): the same routine, other bytes, which a
  // trampoline built from the old ones must not stand for.
  const uint8_t otherForm[3] = {0x48, 0x8b, 0xc1};
  DWORD protection = 0;
  ASSERT_TRUE(VirtualProtect(sum + 2, sizeof otherForm, PAGE_EXECUTE_READWRITE, &protection));
  memcpy(sum + 2, otherForm, sizeof otherForm);
  VirtualProtect(sum + 2, sizeof otherForm, protection, &protection);
  FlushInstructionCache(GetCurrentProcess(), sum, 16);

  ASSERT_TRUE(hooking::HookExportedRoutine("hooking_test_caller.dll", "HookingTestSum",
                                           reinterpret_cast<void*>(&SumReplacement), &g_sumSlot));
  EXPECT_NE(g_sumSlot, first);
  const uint8_t newEntry[5] = {0x53, 0x56, 0x48, 0x8b, 0xc1};  // push %rbx; push %rsi; the other form
  EXPECT_EQ(memcmp(g_sumSlot, newEntry, sizeof newEntry), 0) << "the trampoline runs the routine's new bytes";
  callSum(40, 2);
  EXPECT_EQ(lastSum(), 42);
  EXPECT_EQ(g_sumCalls.load(), 1);
  hooking::UnhookAll();
  FreeLibrary(dll);
}

// Under Wine the heap of Wine's own Unix side shows as free memory. A chunk wanted for a routine there
// must be placed around it, never over it (which corrupts Wine's heap and ends the process later).
TEST(CodePool, NoChunkIsPlacedOverMemoryThatWinesUnixSideUses) {
  if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) GTEST_SKIP() << "not under Wine";
  HANDLE maps = CreateFileW(L"\\\\?\\unix\\proc\\self\\maps", GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(maps, INVALID_HANDLE_VALUE);
  std::string text;
  char piece[4096];
  DWORD read = 0;
  while (ReadFile(maps, piece, sizeof piece, &read, nullptr) && read) text.append(piece, read);
  CloseHandle(maps);
  uintptr_t heapStart = 0, heapEnd = 0;
  for (size_t at = 0; at < text.size();) {
    size_t next = text.find('\n', at);
    std::string line = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
    unsigned long long start = 0, end = 0;
    if (line.find("[heap]") != std::string::npos && sscanf(line.c_str(), "%llx-%llx", &start, &end) == 2) {
      if (heapStart == 0) heapStart = start;
      heapEnd = end;
    }
    at = next == std::string::npos ? text.size() : next + 1;
  }
  if (heapStart == 0) GTEST_SKIP() << "no heap of Wine's Unix side in this process";

  MEMORY_BASIC_INFORMATION region{};
  ASSERT_NE(VirtualQuery(reinterpret_cast<void*>(heapStart + 0x10000), &region, sizeof region), 0u);
  EXPECT_EQ(region.State, static_cast<DWORD>(MEM_FREE)) << "Wine shows its heap as free";
  const auto site = reinterpret_cast<const void*>(heapStart + ((heapEnd - heapStart) / 2 & ~uintptr_t{0xffff}));
  bool reused = false;
  uint8_t* chunk = hooking::TakeCodeChunk(site, [](const uint8_t*, void*) { return false; }, nullptr, &reused);
  ASSERT_NE(chunk, nullptr);
  const auto at = reinterpret_cast<uintptr_t>(chunk);
  EXPECT_FALSE(at + hooking::kCodeChunkSize > heapStart && at < heapEnd)
      << std::hex << "chunk at " << at << " inside the heap " << heapStart << "-" << heapEnd;
  hooking::ReturnCodeChunk(chunk);
}
#endif

}  // namespace
