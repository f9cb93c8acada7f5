// Instruction lengths and kinds for the routine entries met on this system, in both processor modes.
#include <gtest/gtest.h>

#include <vector>

#include "x86_decoder.h"

namespace {

using hooking::CpuMode;
using hooking::Flow;

// One decoder case. When a row is accepted, the test compares its expected fields with the
// Instruction that DecodeInstruction fills in. A length of 0 means the row is only checked for
// refusal.
struct Row {
  const char* what;
  CpuMode mode;
  std::vector<uint8_t> bytes;
  int length;  // 0: must be refused
  // Defaults let plain instructions leave out the last three fields. Branch rows give Flow, and
  // Flow::Call is the kind for a call.
  Flow flow = Flow::Next;
  // Offset inside the instruction of its 4-byte RIP-relative displacement, or 0 if there is none.
  // In "cmp byte [rip+x],imm8" (80 3d d d d d ib) it is 2, so the displacement need not end the
  // instruction.
  int ripOffset = 0;
  // Width in bytes of a relative branch displacement: 1 for rel8, 4 for rel32, 0 for anything
  // else.
  int branchSize = 0;
};

// Short names so that each row fits on one line.
constexpr CpuMode X64 = CpuMode::X64;
constexpr CpuMode X86 = CpuMode::X86;

// The same bytes can decode differently by mode. 40 c3 is a REX prefix plus ret (length 2) in X64,
// but inc eax (length 1) in X86. Likewise c4 is accepted as VEX in neither mode here.
const Row kRows[] = {
    // Entries of the x86-64 system DLLs.
    {"lea rsp,[rsp+0] (thunk no-op)", X64, {0x48, 0x8d, 0xa4, 0x24, 0, 0, 0, 0}, 8},
    {"jmp [rip+x] (import thunk)", X64, {0xff, 0x25, 0x10, 0x20, 0, 0}, 6, Flow::IndirectJump, 2},
    {"sub rsp,38h", X64, {0x48, 0x83, 0xec, 0x38}, 4},
    {"mov dword [rsp+20h],imm32", X64, {0xc7, 0x44, 0x24, 0x20, 1, 0, 0, 0}, 8},
    {"call rel32", X64, {0xe8, 0x10, 0, 0, 0}, 5, Flow::Call, 0, 4},
    {"push r12", X64, {0x41, 0x54}, 2},
    {"push rbp", X64, {0x55}, 1},
    {"sub rsp,imm32", X64, {0x48, 0x81, 0xec, 0x88, 0, 0, 0}, 7},
    {"mov r10,rcx", X64, {0x4c, 0x8b, 0xd1}, 3},
    {"mov eax,imm32", X64, {0xb8, 0x2c, 0, 0, 0}, 5},
    {"test byte [abs disp32],imm8 (SIB, not RIP)", X64, {0xf6, 0x04, 0x25, 0x08, 0x03, 0xfe, 0x7f, 0x01}, 8},
    {"jne rel8", X64, {0x75, 0x03}, 2, Flow::Branch, 0, 1},
    {"syscall", X64, {0x0f, 0x05}, 2},
    // RIP-relative operands and other forms.
    {"mov rax,[rip+x]", X64, {0x48, 0x8b, 0x05, 1, 2, 3, 4}, 7, Flow::Next, 3},
    {"cmp byte [rip+x],imm8", X64, {0x80, 0x3d, 1, 2, 3, 4, 0}, 7, Flow::Next, 2},
    {"mov dword [rip+x],imm32", X64, {0xc7, 0x05, 1, 2, 3, 4, 5, 6, 7, 8}, 10, Flow::Next, 2},
    {"lea rcx,[r13+0] (mod 1, no RIP)", X64, {0x49, 0x8d, 0x4d, 0x00}, 4},
    {"mov rax,imm64", X64, {0x48, 0xb8, 1, 2, 3, 4, 5, 6, 7, 8}, 10},
    {"mov ax,imm16", X64, {0x66, 0xb8, 1, 2}, 4},
    {"mov eax,[moffs64]", X64, {0xa1, 1, 2, 3, 4, 5, 6, 7, 8}, 9},
    {"nop dword [rax+rax]", X64, {0x0f, 0x1f, 0x44, 0, 0}, 5},
    {"endbr64", X64, {0xf3, 0x0f, 0x1e, 0xfa}, 4},
    {"je rel32", X64, {0x0f, 0x84, 1, 0, 0, 0}, 6, Flow::Branch, 0, 4},
    {"jmp rel8", X64, {0xeb, 0x10}, 2, Flow::Jump, 0, 1},
    {"jmp rel32", X64, {0xe9, 0, 1, 0, 0}, 5, Flow::Jump, 0, 4},
    {"ret", X64, {0xc3}, 1, Flow::Return},
    {"ret 8", X64, {0xc2, 8, 0}, 3, Flow::Return},
    {"movaps [rsp+20h],xmm6", X64, {0x0f, 0x29, 0x74, 0x24, 0x20}, 5},
    {"pshufd xmm0,xmm1,imm8", X64, {0x66, 0x0f, 0x70, 0xc1, 0x1b}, 5},
    {"rex + ret", X64, {0x40, 0xc3}, 2, Flow::Return},
    // Refused: unknown, trapping or not relocatable forms, and truncated input.
    {"int3", X64, {0xcc}, 0},
    {"ud2", X64, {0x0f, 0x0b}, 0},
    {"VEX vpxor", X64, {0xc5, 0xf9, 0xef, 0xc0}, 0},
    {"jrcxz", X64, {0xe3, 0x05}, 0},
    {"loop", X64, {0xe2, 0xfe}, 0},
    {"address-size prefix", X64, {0x67, 0x8b, 0x00}, 0},
    {"push es (no such instruction in 64-bit mode)", X64, {0x06}, 0},
    {"pusha in 64-bit mode", X64, {0x60}, 0},
    {"far call through memory", X64, {0xff, 0x1d, 0, 0, 0, 0}, 0},
    {"far jump", X64, {0xea, 0, 0, 0, 0, 0, 0}, 0},
    {"operand-size prefix on jmp", X64, {0x66, 0xe9, 0, 0}, 0},
    {"truncated mov rax,[rip+x]", X64, {0x48, 0x8b, 0x05, 0, 0}, 0},
    {"truncated opcode after prefix", X64, {0x48}, 0},
    {"hlt", X64, {0xf4}, 0},
    {"lea with a register operand", X64, {0x48, 0x8d, 0xc0}, 0},
    {"xbegin", X64, {0xc7, 0xf8, 0, 0, 0, 0}, 0},
    // Entries of the i386 system DLLs.
    {"mov edi,edi", X86, {0x8b, 0xff}, 2},
    {"push ebp", X86, {0x55}, 1},
    {"mov ebp,esp", X86, {0x8b, 0xec}, 2},
    {"lea ecx,[esp+4]", X86, {0x8d, 0x4c, 0x24, 0x04}, 4},
    {"and esp,-16", X86, {0x83, 0xe4, 0xf0}, 3},
    {"push dword [ecx-4]", X86, {0xff, 0x71, 0xfc}, 3},
    {"inc eax (a REX byte in 64-bit mode)", X86, {0x40, 0xc3}, 1},
    {"mov eax,[disp32] (absolute in 32-bit mode)", X86, {0x8b, 0x05, 1, 2, 3, 4}, 6},
    {"mov eax,[moffs32]", X86, {0xa1, 1, 2, 3, 4}, 5},
    {"push imm32", X86, {0x68, 1, 2, 3, 4}, 5},
    {"push imm8", X86, {0x6a, 0x08}, 2},
    {"pusha", X86, {0x60}, 1},
    {"call rel32", X86, {0xe8, 0, 0, 0, 0}, 5, Flow::Call, 0, 4},
    {"mov eax,imm32 (no REX.W widening)", X86, {0xb8, 1, 2, 3, 4}, 5},
    {"int3", X86, {0xcc}, 0},
    {"les (VEX byte in 64-bit mode)", X86, {0xc4, 0x00}, 0},
};

// Each row is decoded from exactly its listed bytes. A refused row checks only the false return.
// An accepted row must match length, flow, ripOffset and branchSize.
TEST(Decoder, LengthsKindsAndRefusals) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    hooking::Instruction instruction;
    const bool known = hooking::DecodeInstruction(row.bytes.data(), row.bytes.size(), row.mode, &instruction);
    if (row.length == 0) {
      EXPECT_FALSE(known);
      continue;
    }
    // ASSERT ends the whole test at the first accepted row that is wrongly refused, so rows after
    // it go unchecked in that run.
    ASSERT_TRUE(known);
    EXPECT_EQ(instruction.length, row.length);
    EXPECT_EQ(instruction.flow, row.flow);
    EXPECT_EQ(instruction.ripOffset, row.ripOffset);
    EXPECT_EQ(instruction.branchSize, row.branchSize);
  }
}

// For every accepted row, each shorter byte count from 0 to length-1 must be refused. For example,
// "mov rax,[rip+x]" (length 7) is decoded seven times, with 0 to 6 bytes available.
TEST(Decoder, NeverReadsPastWhatIsAvailable) {
  // Every prefix of a valid instruction shorter than the whole must be refused as truncated.
  for (const Row& row : kRows) {
    // Refused rows have no full length to shorten, so they are skipped.
    if (row.length == 0) continue;
    SCOPED_TRACE(row.what);
    for (size_t available = 0; available < static_cast<size_t>(row.length); ++available) {
      hooking::Instruction instruction;
      // The streamed count names which truncation was wrongly accepted.
      EXPECT_FALSE(hooking::DecodeInstruction(row.bytes.data(), available, row.mode, &instruction)) << available;
    }
  }
}

// BranchTarget takes the bytes, the decoded instruction, the address the instruction sits at, and
// the mode.
TEST(Decoder, BranchTargetsInBothModes) {
  // eb fe is rel8 -2 with length 2. The target is address + 2 - 2, which is the instruction
  // itself.
  const uint8_t backward[] = {0xeb, 0xfe};  // jmp to itself
  const uint8_t forward[] = {0xe9, 0x00, 0x10, 0x00, 0x00};
  hooking::Instruction instruction;
  ASSERT_TRUE(hooking::DecodeInstruction(backward, sizeof backward, X64, &instruction));
  EXPECT_EQ(hooking::BranchTarget(backward, instruction, 0x7ff000001000, X64), 0x7ff000001000u);
  ASSERT_TRUE(hooking::DecodeInstruction(forward, sizeof forward, X86, &instruction));
  // 0xfffff000 + 5 + 0x1000 = 0x100000005. In X86 mode it is cut to 32 bits, giving 0x00000005.
  EXPECT_EQ(hooking::BranchTarget(forward, instruction, 0xfffff000, X86), 0x00000005u);  // wraps at 4 GB
}

}  // namespace
