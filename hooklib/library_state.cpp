#include "library_state.h"

#include "hooking.h"

namespace guardlet {

// Constant-initialised: loading the library runs no constructor that could fail.
constinit std::atomic<int> DecisionState{VerdictNotJudged};
constinit std::atomic<bool> PasswordReadPending{true};
constinit std::atomic<HANDLE> LastOpenedProcess{nullptr};
constinit std::atomic<DWORD> LastOpenedProcessId{0};
constinit std::atomic<uint32_t> LastOpenedGeneration{0};
constinit std::atomic<bool> PolledKeys[PolledKeyCount] = {};
constinit wchar_t OwnProgramKey[MAX_PATH] = {};
constinit wchar_t OwnProcessName[MAX_PATH] = {};

namespace {

constinit std::atomic<uint32_t> GeneratorState{0};

// A Weyl sequence mixed by a 32-bit finaliser: every seed works, every draw is well spread.
uint32_t NextRandom() {
  uint32_t x = GeneratorState.fetch_add(0x9E3779B9u, std::memory_order_relaxed) + 0x9E3779B9u;
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

}  // namespace

void ResetLibraryState() {
  DecisionState = VerdictNotJudged;
  PasswordReadPending = true;
  LastOpenedProcess = nullptr;
  LastOpenedProcessId = 0;
  LastOpenedGeneration = 0;
  for (auto& polled : PolledKeys) polled = false;

  ModuleFilePath(nullptr, OwnProgramKey);
  LowerAsciiInPlace(OwnProgramKey);
  hooking::ProcessExeNameVia(GetCurrentProcess(), GetCurrentProcessId(), OwnProcessName, MAX_PATH);
  LowerAsciiInPlace(OwnProcessName);
}

void SeedFakeHandleGenerator(uint32_t seed) { GeneratorState = seed; }

uint32_t DrawFakeHookHandle() {
  constexpr uint32_t range = 10000;
  constexpr uint32_t limit = UINT32_MAX - UINT32_MAX % range;  // rejects the uneven tail
  uint32_t draw;
  do {
    draw = NextRandom();
  } while (draw >= limit);
  return draw % range + 1;
}

}  // namespace guardlet
