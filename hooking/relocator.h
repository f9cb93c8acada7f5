// Moves a routine's first instructions to another address (the trampoline), so that running them there
// followed by a jump back behaves as the untouched routine. Pure: addresses are plain numbers.
#pragma once
#include <cstddef>
#include <cstdint>

#include "x86_decoder.h"

namespace hooking {

// Room a trampoline may need: a few instructions, each possibly widened, and the jump back.
inline constexpr size_t kMaxTrampolineLength = 112;
inline constexpr size_t kMaxMovedInstructions = 8;

struct RelocatedCode {
  uint8_t takenLength = 0;   // bytes of the routine taken over (may end in padding after a jump)
  uint8_t codeLength = 0;    // bytes written for the trampoline
  uint8_t instructionCount = 0;
  // Where each moved instruction started in the routine and where it starts in the trampoline.
  uint8_t sourceOffsets[kMaxMovedInstructions] = {};
  uint8_t targetOffsets[kMaxMovedInstructions] = {};
};

// Takes whole instructions from `code` (at `sourceAddress`, `available` bytes readable) until at
// least `minimumLength` bytes are covered, and writes into out[capacity] the code that runs them at
// `targetAddress`, ending with a jump back to the first byte not taken. Relative transfers and
// RIP-relative operands are re-targeted; a transfer inside the taken bytes keeps pointing at the same
// instruction. When the taken code ends in an unconditional transfer, the bytes up to minimumLength
// must be padding (int3 or nop). False, with nothing promised about out, for anything else.
bool RelocatePrologue(const uint8_t* code, size_t available, uint64_t sourceAddress, size_t minimumLength,
                      CpuMode mode, uint64_t targetAddress, uint8_t* out, size_t capacity,
                      RelocatedCode* result);

// Writes a jump from `from` to `to` into out (5 bytes rel32 when it reaches, else on x64 the 14-byte
// absolute form). Returns the length written, 0 when capacity is short.
size_t EncodeJump(uint64_t from, uint64_t to, CpuMode mode, uint8_t* out, size_t capacity);

// The 32-bit hot-patch site: the routine starts with the two-byte `mov edi, edi` and is preceded by
// five bytes of padding, so a near jump fits before it and a short jump over the first two bytes.
// `bytes` holds the five bytes before the routine and its first two.
bool IsHotPatchSite(const uint8_t bytes[7]);

// The seven bytes written from entry - 5 at a hot-patch site: a near jump to the replacement in the
// padding, and a short jump back to it over the two-byte no-op.
void EncodeHotPatch(uint64_t entry, uint64_t replacement, uint8_t out[7]);

}  // namespace hooking
