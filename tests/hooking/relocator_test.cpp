// Trampoline code built from routine entries: what is taken over, and the exact bytes written.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "relocator.h"

namespace {

using hooking::CpuMode;
using Bytes = std::vector<uint8_t>;

constexpr uint64_t kSource = 0x00007ff812340000;   // the routine
constexpr uint64_t kNear = 0x00007ff812100000;     // a trampoline within reach
constexpr uint64_t kFar = 0x0000000010000000;      // a trampoline beyond rel32 reach
constexpr uint32_t kSource32 = 0x7c801000;
constexpr uint32_t kTarget32 = 0x00a00000;

Bytes Le32(int64_t value) {
  const auto v = static_cast<uint32_t>(value);
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}
Bytes Le64(uint64_t value) {
  Bytes out = Le32(static_cast<int64_t>(value & 0xffffffff));
  const Bytes high = Le32(static_cast<int64_t>(value >> 32));
  out.insert(out.end(), high.begin(), high.end());
  return out;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}
// e9 rel32 written at `at` (the offset of the jump in the trampoline) going to `to`.
Bytes JumpBack(uint64_t trampoline, size_t at, uint64_t to) {
  return Cat({{0xe9}, Le32(static_cast<int64_t>(to - (trampoline + at + 5)))});
}

struct Row {
  const char* what;
  CpuMode mode;
  uint64_t source;
  uint64_t target;
  Bytes code;
  int taken;       // 0: must be refused
  Bytes expected;  // the trampoline
};

std::vector<Row> Rows() {
  std::vector<Row> rows;
  const auto x64 = CpuMode::X64;
  const auto x86 = CpuMode::X86;
  {
    const Bytes code = {0x57, 0x56, 0x53, 0x48, 0x81, 0xec, 0x88, 0, 0, 0, 0x48, 0x8b};
    rows.push_back({"x64 SendMessageW: pushes and sub rsp", x64, kSource, kNear, code, 10,
                    Cat({Bytes(code.begin(), code.begin() + 10), JumpBack(kNear, 10, kSource + 10)})});
  }
  {
    const Bytes code = {0x41, 0x54, 0x55, 0x57, 0x56, 0x48, 0x81, 0xec, 0x88, 0, 0, 0};
    rows.push_back({"x64 SendMessageA: exactly five bytes of pushes", x64, kSource, kNear, code, 5,
                    Cat({Bytes(code.begin(), code.begin() + 5), JumpBack(kNear, 5, kSource + 5)})});
  }
  {
    const Bytes code = {0x48, 0x8d, 0xa4, 0x24, 0, 0, 0, 0, 0xff, 0x25, 0x10, 0x20, 0, 0};
    rows.push_back({"x64 import thunk: the no-op moves, the indirect jump stays", x64, kSource, kNear, code, 8,
                    Cat({Bytes(code.begin(), code.begin() + 8), JumpBack(kNear, 8, kSource + 8)})});
  }
  {
    const Bytes code = {0x4c, 0x8b, 0xd1, 0xb8, 0x2c, 0, 0, 0, 0xf6, 0x04, 0x25, 0x08, 0x03, 0xfe, 0x7f, 0x01,
                        0x75, 0x03, 0x0f, 0x05, 0xc3};
    rows.push_back({"x64 NtTerminateProcess: mov r10,rcx; mov eax,imm32", x64, kSource, kNear, code, 8,
                    Cat({Bytes(code.begin(), code.begin() + 8), JumpBack(kNear, 8, kSource + 8)})});
  }
  {
    const Bytes code = {0x48, 0x83, 0xec, 0x38, 0xc7, 0x44, 0x24, 0x20, 1, 0, 0, 0, 0xe8, 0, 0, 0, 0};
    rows.push_back({"x64 SetWindowsHookEx: sub rsp; mov [rsp+20h],imm32", x64, kSource, kNear, code, 12,
                    Cat({Bytes(code.begin(), code.begin() + 12), JumpBack(kNear, 12, kSource + 12)})});
  }
  {
    // mov rax,[rip+10h]: the operand stays at kSource + 7 + 0x10.
    const Bytes code = {0x48, 0x8b, 0x05, 0x10, 0, 0, 0, 0xc3};
    rows.push_back({"x64 RIP-relative operand re-targeted", x64, kSource, kNear, code, 7,
                    Cat({{0x48, 0x8b, 0x05}, Le32(static_cast<int64_t>(kSource + 0x17 - (kNear + 7))),
                         JumpBack(kNear, 7, kSource + 7)})});
  }
  {
    // call rel32 at the entry: the callee keeps its address.
    const Bytes code = {0xe8, 0x00, 0x01, 0, 0, 0x90};
    rows.push_back({"x64 call rel32 re-targeted", x64, kSource, kNear, code, 5,
                    Cat({{0xe8}, Le32(static_cast<int64_t>(kSource + 5 + 0x100 - (kNear + 5))),
                         JumpBack(kNear, 5, kSource + 5)})});
  }
  {
    // test ecx,ecx; je +0 (to the inc, inside the taken bytes); inc eax
    const Bytes code = {0x85, 0xc9, 0x74, 0x00, 0xff, 0xc0, 0xff, 0xc1};
    rows.push_back({"x64 rel8 jump inside the taken bytes keeps its instruction", x64, kSource, kNear, code, 6,
                    Cat({{0x85, 0xc9, 0x0f, 0x84}, Le32(0), {0xff, 0xc0}, JumpBack(kNear, 10, kSource + 6)})});
  }
  {
    // test ecx,ecx; je +10h (outside); nop
    const Bytes code = {0x85, 0xc9, 0x74, 0x10, 0x90};
    rows.push_back({"x64 rel8 branch leaving the taken bytes widens to rel32", x64, kSource, kNear, code, 5,
                    Cat({{0x85, 0xc9, 0x0f, 0x84}, Le32(static_cast<int64_t>(kSource + 0x14 - (kNear + 8))), {0x90},
                         JumpBack(kNear, 9, kSource + 5)})});
  }
  {
    const Bytes code = {0x85, 0xc9, 0x74, 0x10, 0x90};
    rows.push_back({"x64 branch out of reach: inverted short branch over an absolute jump", x64, kSource, kFar, code,
                    5,
                    Cat({{0x85, 0xc9, 0x75, 0x0e, 0xff, 0x25, 0, 0, 0, 0}, Le64(kSource + 0x14), {0x90},
                         {0xff, 0x25, 0, 0, 0, 0}, Le64(kSource + 5)})});
  }
  {
    const Bytes code = {0xe8, 0x00, 0x01, 0, 0, 0x90};
    rows.push_back({"x64 call out of reach: absolute call", x64, kSource, kFar, code, 5,
                    Cat({{0xff, 0x15, 2, 0, 0, 0, 0xeb, 8}, Le64(kSource + 0x105), {0xff, 0x25, 0, 0, 0, 0},
                         Le64(kSource + 5)})});
  }
  rows.push_back({"x64 RIP-relative operand out of reach is refused", x64, kSource, kFar,
                  {0x48, 0x8b, 0x05, 0x10, 0, 0, 0, 0xc3}, 0, {}});
  {
    const Bytes code = {0xeb, 0x10, 0xcc, 0xcc, 0xcc, 0x55};
    rows.push_back({"x64 short jump followed by padding: no jump back", x64, kSource, kNear, code, 5,
                    Cat({{0xe9}, Le32(static_cast<int64_t>(kSource + 0x12 - (kNear + 5)))})});
  }
  rows.push_back({"x64 ret then padding", x64, kSource, kNear, {0xc3, 0x90, 0x90, 0xcc, 0xcc}, 5, {0xc3}});
  rows.push_back({"x64 short jump followed by code is refused", x64, kSource, kNear,
                  {0xeb, 0x10, 0xcc, 0x48, 0x89}, 0, {}});
  rows.push_back({"x64 jump into the middle of a taken instruction is refused", x64, kSource, kNear,
                  {0x74, 0x01, 0xb8, 1, 0, 0, 0}, 0, {}});
  rows.push_back({"x64 unknown instruction in the taken bytes is refused", x64, kSource, kNear,
                  {0x55, 0x0f, 0x0b, 0x90, 0x90, 0x90}, 0, {}});
  rows.push_back({"x64 too few readable bytes", x64, kSource, kNear, {0x55, 0x56, 0x57}, 0, {}});
  {
    const Bytes code = {0x8d, 0x4c, 0x24, 0x04, 0x83, 0xe4, 0xf0, 0xff, 0x71, 0xfc};
    rows.push_back({"x86 SendMessageW: lea; and esp", x86, kSource32, kTarget32, code, 7,
                    Cat({Bytes(code.begin(), code.begin() + 7), JumpBack(kTarget32, 7, kSource32 + 7)})});
  }
  {
    const Bytes code = {0x8b, 0xff, 0x55, 0x8b, 0xec, 0x83, 0xec, 0x10};
    rows.push_back({"x86 standard frame", x86, kSource32, kTarget32, code, 5,
                    Cat({Bytes(code.begin(), code.begin() + 5), JumpBack(kTarget32, 5, kSource32 + 5)})});
  }
  {
    // An absolute disp32 needs no change in 32-bit mode.
    const Bytes code = {0xa1, 0x00, 0x20, 0x80, 0x7c, 0xc3};
    rows.push_back({"x86 absolute operand copied as is", x86, kSource32, kTarget32, code, 5,
                    Cat({Bytes(code.begin(), code.begin() + 5), JumpBack(kTarget32, 5, kSource32 + 5)})});
  }
  {
    const Bytes code = {0xe8, 0x00, 0x01, 0, 0};
    rows.push_back({"x86 call rel32 re-targeted across 2 GB", x86, kSource32, kTarget32, code, 5,
                    Cat({{0xe8}, Le32(static_cast<int64_t>(kSource32 + 0x105) - (kTarget32 + 5)),
                         JumpBack(kTarget32, 5, kSource32 + 5)})});
  }
  return rows;
}

TEST(Relocator, TrampolinesOfRealAndCraftedEntries) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.what);
    uint8_t out[hooking::kMaxTrampolineLength] = {};
    hooking::RelocatedCode result;
    const bool built = hooking::RelocatePrologue(row.code.data(), row.code.size(), row.source, 5, row.mode,
                                                 row.target, out, sizeof out, &result);
    if (row.taken == 0) {
      EXPECT_FALSE(built);
      continue;
    }
    ASSERT_TRUE(built);
    EXPECT_EQ(result.takenLength, row.taken);
    EXPECT_EQ(Bytes(out, out + result.codeLength), row.expected);
  }
}

TEST(Relocator, MapsEachMovedInstructionForThreadsCaughtInside) {
  const uint8_t code[] = {0x85, 0xc9, 0x74, 0x10, 0x90, 0xc3};  // test; je (widened by 4); nop
  uint8_t out[hooking::kMaxTrampolineLength];
  hooking::RelocatedCode result;
  ASSERT_TRUE(hooking::RelocatePrologue(code, sizeof code, kSource, 5, CpuMode::X64, kNear, out, sizeof out, &result));
  ASSERT_EQ(result.instructionCount, 3);
  EXPECT_EQ(Bytes(result.sourceOffsets, result.sourceOffsets + 3), (Bytes{0, 2, 4}));
  EXPECT_EQ(Bytes(result.targetOffsets, result.targetOffsets + 3), (Bytes{0, 2, 8}));
}

TEST(Relocator, RefusesWhenTheTrampolineDoesNotFit) {
  const uint8_t code[] = {0x57, 0x56, 0x53, 0x48, 0x81, 0xec, 0x88, 0, 0, 0};
  uint8_t out[12];
  hooking::RelocatedCode result;
  EXPECT_FALSE(hooking::RelocatePrologue(code, sizeof code, kSource, 5, CpuMode::X64, kNear, out, sizeof out, &result));
}

TEST(Relocator, JumpEncodings) {
  uint8_t out[16];
  ASSERT_EQ(hooking::EncodeJump(kSource, kNear, CpuMode::X64, out, sizeof out), 5u);
  EXPECT_EQ(Bytes(out, out + 5), Cat({{0xe9}, Le32(static_cast<int64_t>(kNear - (kSource + 5)))}));
  ASSERT_EQ(hooking::EncodeJump(kSource, kFar, CpuMode::X64, out, sizeof out), 14u);
  EXPECT_EQ(Bytes(out, out + 14), Cat({{0xff, 0x25, 0, 0, 0, 0}, Le64(kFar)}));
  EXPECT_EQ(hooking::EncodeJump(kSource, kFar, CpuMode::X64, out, 5), 0u);
  ASSERT_EQ(hooking::EncodeJump(kSource32, kTarget32, CpuMode::X86, out, 5), 5u);
}

TEST(Relocator, HotPatchSites) {
  struct {
    Bytes bytes;
    bool site;
  } const rows[] = {
      {{0xcc, 0xcc, 0xcc, 0xcc, 0xcc, 0x8b, 0xff}, true},
      {{0x90, 0x90, 0x90, 0x90, 0x90, 0x8b, 0xff}, true},
      {{0xcc, 0xcc, 0xcc, 0xcc, 0xc3, 0x8b, 0xff}, false},  // the previous routine ends inside the padding
      {{0xcc, 0xcc, 0xcc, 0xcc, 0xcc, 0x55, 0x8b}, false},  // no two-byte no-op to jump over
  };
  for (const auto& row : rows) EXPECT_EQ(hooking::IsHotPatchSite(row.bytes.data()), row.site);

  uint8_t patch[7];
  hooking::EncodeHotPatch(kSource32 + 5, kTarget32, patch);
  EXPECT_EQ(Bytes(patch, patch + 7), Cat({{0xe9}, Le32(int64_t{kTarget32} - (kSource32 + 5)), {0xeb, 0xf9}}));
}

}  // namespace
