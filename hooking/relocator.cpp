#include "relocator.h"

#include <cstring>

namespace hooking {
namespace {

// How one moved instruction is written in the trampoline.
enum class Form : uint8_t {
  Copy,           // as it was (a RIP-relative displacement re-targeted)
  NearJump,       // e9 rel32
  AbsoluteJump,   // ff 25 00000000, then the 64-bit target
  NearCall,       // e8 rel32
  AbsoluteCall,   // ff 15 02000000, eb 08, then the 64-bit target
  NearBranch,     // 0f 8x rel32
  BranchOverJump  // inverted 7x 0e, then the absolute jump
};

constexpr size_t kAbsoluteJumpLength = 14;

size_t FormLength(Form form, const Instruction& instruction) {
  switch (form) {
    case Form::Copy: return instruction.length;
    case Form::NearJump: case Form::NearCall: return 5;
    case Form::AbsoluteJump: return kAbsoluteJumpLength;
    case Form::AbsoluteCall: return 16;
    case Form::NearBranch: return 6;
    case Form::BranchOverJump: return 2 + kAbsoluteJumpLength;
  }
  return 0;
}

bool Reaches(int64_t distance) { return distance >= INT32_MIN && distance <= INT32_MAX; }

// rel32 from an instruction ending at `end` to `to`; in 32-bit mode every target reaches (wraps).
bool Rel32(uint64_t end, uint64_t to, CpuMode mode, int32_t* rel) {
  const int64_t distance = static_cast<int64_t>(to - end);
  if (mode == CpuMode::X86) {
    *rel = static_cast<int32_t>(static_cast<uint32_t>(to - end));
    return true;
  }
  if (!Reaches(distance)) return false;
  *rel = static_cast<int32_t>(distance);
  return true;
}

void Put32(uint8_t* at, int32_t value) { std::memcpy(at, &value, sizeof value); }
void Put64(uint8_t* at, uint64_t value) { std::memcpy(at, &value, sizeof value); }

size_t PutAbsoluteJump(uint8_t* at, uint64_t to) {
  const uint8_t head[6] = {0xFF, 0x25, 0, 0, 0, 0};
  std::memcpy(at, head, sizeof head);
  Put64(at + 6, to);
  return kAbsoluteJumpLength;
}

struct Moved {
  Instruction instruction;
  uint8_t sourceOffset = 0;
  bool internal = false;     // a relative transfer to an instruction that is moved as well
  uint8_t internalIndex = 0;
  uint64_t target = 0;       // absolute target of a relative transfer
  Form form = Form::Copy;
  uint8_t outOffset = 0;
};

bool IsRelative(const Instruction& instruction) { return instruction.branchSize != 0; }

// Chooses how each instruction is written; positions are exact because every earlier length is known
// and transfers inside the moved code always take the fixed-length rel32 forms.
bool ChooseForms(Moved* moved, size_t count, uint64_t targetAddress, CpuMode mode, size_t* length) {
  size_t offset = 0;
  for (size_t i = 0; i < count; ++i) {
    Moved& m = moved[i];
    m.outOffset = static_cast<uint8_t>(offset);
    const Instruction& in = m.instruction;
    int32_t rel = 0;
    if (!IsRelative(in)) {
      m.form = Form::Copy;
    } else if (in.flow == Flow::Call) {
      if (m.internal) return false;  // a call into its own prologue would push a trampoline address
      m.form = Rel32(targetAddress + offset + 5, m.target, mode, &rel) ? Form::NearCall : Form::AbsoluteCall;
    } else if (in.flow == Flow::Jump) {
      m.form = m.internal || Rel32(targetAddress + offset + 5, m.target, mode, &rel) ? Form::NearJump
                                                                                      : Form::AbsoluteJump;
    } else {
      m.form = m.internal || Rel32(targetAddress + offset + 6, m.target, mode, &rel) ? Form::NearBranch
                                                                                      : Form::BranchOverJump;
    }
    offset += FormLength(m.form, in);
    if (offset > kMaxTrampolineLength) return false;
  }
  *length = offset;
  return true;
}

bool Emit(const uint8_t* code, uint64_t sourceAddress, const Moved* moved, size_t count,
          uint64_t targetAddress, CpuMode mode, uint8_t* out) {
  for (size_t i = 0; i < count; ++i) {
    const Moved& m = moved[i];
    const Instruction& in = m.instruction;
    uint8_t* at = out + m.outOffset;
    const uint64_t here = targetAddress + m.outOffset;
    const uint64_t to = m.internal ? targetAddress + moved[m.internalIndex].outOffset : m.target;
    int32_t rel = 0;
    switch (m.form) {
      case Form::Copy: {
        std::memcpy(at, code + m.sourceOffset, in.length);
        if (in.ripOffset != 0) {
          int32_t displacement = 0;
          std::memcpy(&displacement, code + m.sourceOffset + in.ripOffset, sizeof displacement);
          const uint64_t operand = sourceAddress + m.sourceOffset + in.length + static_cast<int64_t>(displacement);
          if (!Rel32(here + in.length, operand, mode, &rel)) return false;
          Put32(at + in.ripOffset, rel);
        }
        break;
      }
      case Form::NearJump:
        if (!Rel32(here + 5, to, mode, &rel)) return false;
        at[0] = 0xE9;
        Put32(at + 1, rel);
        break;
      case Form::AbsoluteJump:
        PutAbsoluteJump(at, to);
        break;
      case Form::NearCall:
        if (!Rel32(here + 5, to, mode, &rel)) return false;
        at[0] = 0xE8;
        Put32(at + 1, rel);
        break;
      case Form::AbsoluteCall: {
        const uint8_t head[8] = {0xFF, 0x15, 2, 0, 0, 0, 0xEB, 8};
        std::memcpy(at, head, sizeof head);
        Put64(at + 8, to);
        break;
      }
      case Form::NearBranch:
        if (!Rel32(here + 6, to, mode, &rel)) return false;
        at[0] = 0x0F;
        at[1] = static_cast<uint8_t>(0x80 | in.condition);
        Put32(at + 2, rel);
        break;
      case Form::BranchOverJump:
        at[0] = static_cast<uint8_t>(0x70 | (in.condition ^ 1));
        at[1] = static_cast<uint8_t>(kAbsoluteJumpLength);
        PutAbsoluteJump(at + 2, to);
        break;
    }
  }
  return true;
}

}  // namespace

size_t EncodeJump(uint64_t from, uint64_t to, CpuMode mode, uint8_t* out, size_t capacity) {
  int32_t rel = 0;
  if (Rel32(from + 5, to, mode, &rel)) {
    if (capacity < 5) return 0;
    out[0] = 0xE9;
    Put32(out + 1, rel);
    return 5;
  }
  if (capacity < kAbsoluteJumpLength) return 0;
  return PutAbsoluteJump(out, to);
}

bool RelocatePrologue(const uint8_t* code, size_t available, uint64_t sourceAddress, size_t minimumLength,
                      CpuMode mode, uint64_t targetAddress, uint8_t* out, size_t capacity,
                      RelocatedCode* result) {
  if (code == nullptr || out == nullptr || result == nullptr || minimumLength == 0) return false;
  Moved moved[kMaxMovedInstructions];
  size_t count = 0;
  size_t taken = 0;
  bool ended = false;
  while (taken < minimumLength) {
    if (count == kMaxMovedInstructions || taken >= available) return false;
    Moved& m = moved[count];
    if (!DecodeInstruction(code + taken, available - taken, mode, &m.instruction)) return false;
    m.sourceOffset = static_cast<uint8_t>(taken);
    if (IsRelative(m.instruction)) m.target = BranchTarget(code + taken, m.instruction, sourceAddress + taken, mode);
    taken += m.instruction.length;
    ++count;
    if (EndsFlow(m.instruction.flow)) {
      ended = true;
      break;
    }
  }
  const size_t codeEnd = taken;
  if (ended) {
    // The bytes after the last transfer are overwritten too: they must be padding nobody runs.
    for (; taken < minimumLength; ++taken) {
      if (taken >= available || (code[taken] != 0xCC && code[taken] != 0x90)) return false;
    }
  }
  // Transfers into the moved code must land on a moved instruction (or the first byte after it).
  for (size_t i = 0; i < count; ++i) {
    Moved& m = moved[i];
    if (!IsRelative(m.instruction) || m.target < sourceAddress || m.target >= sourceAddress + taken) continue;
    if (m.target >= sourceAddress + codeEnd) return false;  // into the padding
    bool found = false;
    for (size_t j = 0; j < count && !found; ++j) {
      if (sourceAddress + moved[j].sourceOffset == m.target) {
        m.internal = true;
        m.internalIndex = static_cast<uint8_t>(j);
        found = true;
      }
    }
    if (!found) return false;  // into the middle of an instruction
  }
  size_t length = 0;
  if (!ChooseForms(moved, count, targetAddress, mode, &length)) return false;
  uint8_t buffer[kMaxTrampolineLength + kAbsoluteJumpLength];
  if (!Emit(code, sourceAddress, moved, count, targetAddress, mode, buffer)) return false;
  if (!ended) {
    const size_t jump = EncodeJump(targetAddress + length, sourceAddress + taken, mode, buffer + length,
                                   sizeof buffer - length);
    if (jump == 0) return false;
    length += jump;
  }
  if (length > capacity) return false;
  std::memcpy(out, buffer, length);
  RelocatedCode relocated;
  relocated.takenLength = static_cast<uint8_t>(taken);
  relocated.codeLength = static_cast<uint8_t>(length);
  relocated.instructionCount = static_cast<uint8_t>(count);
  for (size_t i = 0; i < count; ++i) {
    relocated.sourceOffsets[i] = moved[i].sourceOffset;
    relocated.targetOffsets[i] = moved[i].outOffset;
  }
  *result = relocated;
  return true;
}

bool IsHotPatchSite(const uint8_t bytes[7]) {
  for (int i = 0; i < 5; ++i) {
    if (bytes[i] != 0xCC && bytes[i] != 0x90) return false;
  }
  return bytes[5] == 0x8B && bytes[6] == 0xFF;
}

void EncodeHotPatch(uint64_t entry, uint64_t replacement, uint8_t out[7]) {
  EncodeJump(entry - 5, replacement, CpuMode::X86, out, 5);
  out[5] = 0xEB;
  out[6] = 0xF9;  // -7: from entry + 2 back to entry - 5
}

}  // namespace hooking
