/*
 * Decodes the length and control flow of one x86 or x86-64 instruction, for the subset that
 * routine entries are made of. DecodeInstruction consumes legacy prefixes and, in 64-bit mode, one
 * REX prefix, then hands the opcode to DecodeOneByte, which passes the 0f map on to DecodeTwoByte.
 * Every step reads through a Cursor limited to 15 bytes or the readable amount, whichever is
 * smaller. TakeModRM records where a RIP-relative displacement lies and Relative records where a
 * transfer's displacement lies, both as offsets from the instruction's first byte, so BranchTarget
 * and the relocator can later read or rewrite them. Unknown opcodes, prefixes that change meaning
 * and cut-short input make the decode fail rather than guess.
 */
#include "x86_decoder.h"

#include <cstring>

namespace hooking {
namespace {

// The longest an x86 instruction may be; the cursor never reads past it, even when more bytes are
// readable.
constexpr size_t kMaxInstructionLength = 15;

// Walks the bytes of one instruction, refusing to step past what is readable.
class Cursor {
 public:
  Cursor(const uint8_t* code, size_t limit) : code_(code), limit_(limit) {}
  bool Peek(uint8_t* byte) const {
    if (pos_ >= limit_) return false;
    *byte = code_[pos_];
    return true;
  }
  bool Take(uint8_t* byte) {
    if (!Peek(byte)) return false;
    ++pos_;
    return true;
  }
  bool Skip(size_t count) {
    // Compares against the remaining count instead of pos_ + count, so a huge count cannot
    // overflow; pos_ never exceeds limit_, so the subtraction cannot wrap.
    if (count > limit_ - pos_) return false;
    pos_ += count;
    return true;
  }
  size_t pos() const { return pos_; }

 private:
  const uint8_t* code_;
  size_t limit_;
  size_t pos_ = 0;
};

// Prefix facts the opcode handlers need: 66 shrinks a z-sized immediate to 2 bytes, REX.W widens
// mov reg, imm to 8, and any prefix at all stops a relative transfer from being taken over.
struct Operands {
  bool operandSize = false;  // 66 prefix
  bool rexW = false;
  bool anyPrefix = false;
};

// ModRM, optional SIB and displacement (32- and 64-bit addressing only). Reports the reg field and
// where a RIP-relative displacement sits.
bool TakeModRM(Cursor& cursor, CpuMode mode, uint8_t* reg, bool* registerForm, Instruction* out) {
  uint8_t modrm = 0;
  if (!cursor.Take(&modrm)) return false;
  const uint8_t mod = modrm >> 6;
  const uint8_t rm = modrm & 7;
  *reg = (modrm >> 3) & 7;
  *registerForm = mod == 3;
  if (mod == 3) return true;
  // mod 1 carries a disp8 and mod 2 a disp32; for example 8b 45 08 has mod 1 and rm 5, so one
  // displacement byte follows.
  size_t displacement = mod == 1 ? 1 : mod == 2 ? 4 : 0;
  // rm 4 means a SIB byte follows; with mod 0 and SIB base 5 there is no base register but a
  // disp32 instead.
  if (rm == 4) {
    uint8_t sib = 0;
    if (!cursor.Take(&sib)) return false;
    if (mod == 0 && (sib & 7) == 5) displacement = 4;  // absolute disp32, never RIP-relative
  } else if (mod == 0 && rm == 5) {
    displacement = 4;
    // The recorded offset is the cursor position before the displacement, counted from the first
    // prefix; for example 48 8b 05 followed by four bytes gives ripOffset 3, so 0 can never be a
    // real offset.
    if (mode == CpuMode::X64) out->ripOffset = static_cast<uint8_t>(cursor.pos());
  }
  return cursor.Skip(displacement);
}

// A z-sized immediate: 4 bytes normally, 2 with the 66 prefix; REX.W leaves it at 4.
size_t ImmediateZ(const Operands& operands) { return operands.operandSize ? 2 : 4; }

bool Relative(Cursor& cursor, Flow flow, uint8_t size, const Operands& operands, Instruction* out) {
  // Operand-size and other prefixes change how a relative transfer behaves: not taken over.
  if (operands.anyPrefix) return false;
  out->flow = flow;
  // branchOffset is the position just after the opcode bytes, e.g. 1 for e9 rel32 and 2 for 0f 85
  // rel32.
  out->branchOffset = static_cast<uint8_t>(cursor.pos());
  out->branchSize = size;
  return cursor.Skip(size);
}

bool DecodeTwoByte(Cursor& cursor, CpuMode mode, const Operands& operands, Instruction* out) {
  uint8_t op = 0;
  if (!cursor.Take(&op)) return false;
  uint8_t reg = 0;
  bool registerForm = false;
  auto modrm = [&] { return TakeModRM(cursor, mode, &reg, &registerForm, out); };
  auto modrmImm8 = [&] { return modrm() && cursor.Skip(1); };

  // 0f 80 to 0f 8f are conditional jumps with rel32; the low nibble is the condition code.
  if (op >= 0x80 && op <= 0x8F) {
    out->condition = op & 0x0F;
    return Relative(cursor, Flow::Branch, 4, operands, out);
  }
  switch (op) {
    case 0x05: case 0x31: case 0x34: case 0x77: case 0xA2:  // syscall, rdtsc, sysenter, emms, cpuid
    case 0xA0: case 0xA1: case 0xA8: case 0xA9:             // push/pop fs, gs
      return true;
    case 0x38:  // three-byte map 0f 38: ModRM, no immediate
      // The third opcode byte is skipped without looking at it, so every opcode in the 0f 38 map
      // decodes alike.
      return cursor.Skip(1) && modrm();
    case 0x3A:  // three-byte map 0f 3a: ModRM and imm8
      return cursor.Skip(1) && modrmImm8();
    case 0x70: case 0x71: case 0x72: case 0x73:
    case 0xA4: case 0xAC: case 0xBA: case 0xC2: case 0xC4: case 0xC5: case 0xC6:
      return modrmImm8();
    default:
      break;
  }
  const bool plainModRM =
      op == 0x0D || (op >= 0x10 && op <= 0x17) || (op >= 0x18 && op <= 0x1F) ||
      (op >= 0x28 && op <= 0x2F) || (op >= 0x40 && op <= 0x6F) || (op >= 0x74 && op <= 0x76) ||
      op == 0x7E || op == 0x7F || (op >= 0x90 && op <= 0x9F) || op == 0xA3 || op == 0xA5 ||
      (op >= 0xAB && op <= 0xAF && op != 0xAC) || (op >= 0xB0 && op <= 0xB1) || op == 0xB3 ||
      (op >= 0xB6 && op <= 0xB8) || (op >= 0xBB && op <= 0xBF) || op == 0xC0 || op == 0xC1 ||
      op == 0xC3 || op == 0xC7 || (op >= 0xD0 && op <= 0xFE);
  if (plainModRM) return modrm();
  // The register is encoded in the opcode itself, so nothing follows.
  if (op >= 0xC8 && op <= 0xCF) return true;  // bswap
  return false;
}

bool DecodeOneByte(Cursor& cursor, uint8_t op, CpuMode mode, const Operands& operands, Instruction* out) {
  const bool x64 = mode == CpuMode::X64;
  uint8_t reg = 0;
  bool registerForm = false;
  auto modrm = [&] { return TakeModRM(cursor, mode, &reg, &registerForm, out); };

  // Opcodes whose low three bits are 4 take imm8 with al, 5 take a z-sized immediate with eax, and
  // 0 to 3 are ModRM forms; e.g. 05 imm32 is 5 bytes long, while 66 05 imm16 is 4.
  if (op < 0x40 && (op & 7) < 6) {  // the eight ALU groups
    switch (op & 7) {
      case 4: return cursor.Skip(1);
      case 5: return cursor.Skip(ImmediateZ(operands));
      default: return modrm();
    }
  }
  if (op < 0x40) {
    if (op == 0x0F) return DecodeTwoByte(cursor, mode, operands, out);
    // push/pop of segment registers and the decimal-adjust instructions: 32-bit mode only.
    return !x64;
  }
  // In 64-bit mode a REX byte was already consumed before the opcode, so 40 to 4f here would be a
  // second REX, which is refused.
  if (op <= 0x4F) return !x64;  // inc/dec (REX prefixes are consumed before the opcode)
  if (op <= 0x5F) return true;  // push/pop register
  if (op >= 0x70 && op <= 0x7F) {
    out->condition = op & 0x0F;
    return Relative(cursor, Flow::Branch, 1, operands, out);
  }
  // test, xchg, mov, mov sreg, lea and pop r/m: each has a ModRM and no immediate; 8f is accepted
  // only with reg 0.
  if (op >= 0x84 && op <= 0x8F) {
    if (!modrm()) return false;
    if (op == 0x8D && registerForm) return false;  // lea needs a memory operand
    if (op == 0x8F && reg != 0) return false;
    return true;
  }
  if (op >= 0x90 && op <= 0x9F) return op != 0x9A;  // 9a: far call
  if (op >= 0xB0 && op <= 0xB7) return cursor.Skip(1);
  // With REX.W this is the 8-byte immediate form, e.g. 48 b8 plus 8 bytes is 10 bytes long;
  // otherwise the immediate is z-sized.
  if (op >= 0xB8 && op <= 0xBF) return cursor.Skip(operands.rexW ? 8 : ImmediateZ(operands));
  if (op >= 0xD8 && op <= 0xDF) return modrm();  // x87
  switch (op) {
    case 0x60: case 0x61: return !x64;  // pusha/popa
    case 0x63: return modrm();          // movsxd (x64), arpl (x86)
    case 0x68: return cursor.Skip(ImmediateZ(operands));
    case 0x69: return modrm() && cursor.Skip(ImmediateZ(operands));
    case 0x6A: return cursor.Skip(1);
    case 0x6B: return modrm() && cursor.Skip(1);
    case 0x80: case 0x83: case 0xC0: case 0xC1: case 0xC6:
      return modrm() && cursor.Skip(1);
    case 0x82: return !x64 && modrm() && cursor.Skip(1);
    case 0x81: return modrm() && cursor.Skip(ImmediateZ(operands));
    case 0xC7: return modrm() && reg == 0 && cursor.Skip(ImmediateZ(operands));
    // The moffs forms carry a full-width absolute address, not a RIP-relative one, so ripOffset
    // stays 0.
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: return cursor.Skip(x64 ? 8 : 4);  // absolute moffs
    case 0xA4: case 0xA5: case 0xA6: case 0xA7:
    case 0xAA: case 0xAB: case 0xAC: case 0xAD: case 0xAE: case 0xAF:
      return true;  // string instructions
    case 0xA8: return cursor.Skip(1);
    case 0xA9: return cursor.Skip(ImmediateZ(operands));
    case 0xC2: out->flow = Flow::Return; return cursor.Skip(2);
    case 0xC3: out->flow = Flow::Return; return true;
    case 0xC8: return cursor.Skip(3);  // enter imm16, imm8
    case 0xC9: return true;            // leave
    case 0xD0: case 0xD1: case 0xD2: case 0xD3: return modrm();
    case 0xD4: case 0xD5: return !x64 && cursor.Skip(1);
    case 0xD7: return true;  // xlat
    case 0xE8: return Relative(cursor, Flow::Call, 4, operands, out);
    case 0xE9: return Relative(cursor, Flow::Jump, 4, operands, out);
    case 0xEB: return Relative(cursor, Flow::Jump, 1, operands, out);
    case 0xF5: case 0xF8: case 0xF9: case 0xFA: case 0xFB: case 0xFC: case 0xFD: return true;
    // Only reg 0 and 1 (test) take an immediate; reg 2 to 7 have none.
    case 0xF6: return modrm() && cursor.Skip(reg <= 1 ? 1 : 0);
    case 0xF7: return modrm() && cursor.Skip(reg <= 1 ? ImmediateZ(operands) : 0);
    case 0xFE: return modrm() && reg <= 1;
    // reg 2 (indirect call) is accepted but keeps Flow::Next; only reg 4 marks the instruction as
    // an IndirectJump.
    case 0xFF:
      if (!modrm()) return false;
      if (reg == 4) out->flow = Flow::IndirectJump;
      return reg == 0 || reg == 1 || reg == 2 || reg == 4 || reg == 6;  // no far forms, no /7
    default:
      return false;  // int3, int, ins/outs, loop/jrcxz, far transfers, VEX/EVEX, hlt...
  }
}

// 0x67 is deliberately absent, so DecodeInstruction can refuse it separately after the prefix
// loop.
bool IsLegacyPrefix(uint8_t byte) {
  switch (byte) {
    case 0x66: case 0xF0: case 0xF2: case 0xF3:
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool DecodeInstruction(const uint8_t* code, size_t available, CpuMode mode, Instruction* out) {
  if (code == nullptr || out == nullptr) return false;
  Instruction result;
  // An instruction padded past 15 bytes with prefixes runs out of window and fails as truncated.
  Cursor cursor(code, available < kMaxInstructionLength ? available : kMaxInstructionLength);
  Operands operands;
  uint8_t byte = 0;
  while (cursor.Peek(&byte) && IsLegacyPrefix(byte)) {
    if (byte == 0x66) operands.operandSize = true;
    operands.anyPrefix = true;
    cursor.Skip(1);
  }
  // 67 (address size) changes the addressing forms: not taken over.
  if (cursor.Peek(&byte) && byte == 0x67) return false;
  // Only one REX, directly before the opcode, is consumed; of its bits only W changes a length
  // here.
  if (mode == CpuMode::X64 && cursor.Peek(&byte) && (byte & 0xF0) == 0x40) {
    operands.rexW = (byte & 0x08) != 0;
    operands.anyPrefix = true;
    cursor.Skip(1);
  }
  uint8_t op = 0;
  if (!cursor.Take(&op)) return false;
  if (!DecodeOneByte(cursor, op, mode, operands, &result)) return false;
  // Counts every consumed byte, prefixes included; it fits in uint8_t because the window is at
  // most 15.
  result.length = static_cast<uint8_t>(cursor.pos());
  *out = result;
  return true;
}

// Sign-extends the displacement at branchOffset and adds it to the address of the next
// instruction; e.g. eb fe at 0x1000 has length 2 and displacement -2, so it targets 0x1000. With
// branchSize 0 the result is the next instruction's address.
uint64_t BranchTarget(const uint8_t* code, const Instruction& instruction, uint64_t address, CpuMode mode) {
  int64_t displacement = 0;
  if (instruction.branchSize == 1) {
    displacement = static_cast<int8_t>(code[instruction.branchOffset]);
  } else if (instruction.branchSize == 4) {
    int32_t value = 0;
    std::memcpy(&value, code + instruction.branchOffset, sizeof value);
    displacement = value;
  }
  const uint64_t target = address + instruction.length + static_cast<uint64_t>(displacement);
  // In 32-bit mode the sum wraps at 4 GiB as EIP does; e.g. e9 with displacement 0x10 at
  // 0xFFFFFFF0 targets 0x5.
  return mode == CpuMode::X86 ? static_cast<uint32_t>(target) : target;
}

}  // namespace hooking
