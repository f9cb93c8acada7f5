// Instruction-length decoder for the x86 and x86-64 instructions that routine entries are made of.
// A pure function of the bytes and the processor mode, so both modes' tables can be checked anywhere.
#pragma once
#include <cstddef>
#include <cstdint>

namespace hooking {

enum class CpuMode : uint8_t { X86, X64 };

// How control leaves an instruction.
enum class Flow : uint8_t {
  Next,          // falls through to the following instruction
  Jump,          // relative unconditional jump (eb, e9)
  Call,          // relative call (e8)
  Branch,        // relative conditional jump (7x, 0f 8x)
  Return,        // ret, ret imm16
  IndirectJump,  // jmp through a register or memory operand (ff /4)
};

struct Instruction {
  uint8_t length = 0;
  Flow flow = Flow::Next;
  uint8_t condition = 0;     // the condition code (low nibble of the opcode) of a Branch
  uint8_t branchOffset = 0;  // where the relative displacement of a Jump, Call or Branch starts
  uint8_t branchSize = 0;    // 1 or 4 for relative transfers, else 0
  uint8_t ripOffset = 0;     // where a RIP-relative disp32 starts, 0 when the operand is not RIP-relative
};

// Decodes the instruction at code (at most `available` bytes readable). False for anything this
// decoder does not know, for privileged or trapping instructions, and for truncated input.
bool DecodeInstruction(const uint8_t* code, size_t available, CpuMode mode, Instruction* out);

// The absolute target of a relative Jump, Call or Branch that lies at `address`.
uint64_t BranchTarget(const uint8_t* code, const Instruction& instruction, uint64_t address, CpuMode mode);

// True for the transfers after which the routine's code does not fall through.
inline bool EndsFlow(Flow flow) {
  return flow == Flow::Jump || flow == Flow::Return || flow == Flow::IndirectJump;
}

}  // namespace hooking
