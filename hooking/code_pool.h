// Executable memory for relays and trampolines, placed within rel32 reach of the routines they serve.
// Never freed: a thread may still be running in a trampoline long after its hook was removed.
// Not thread-safe: callers hold the hook table's lock.
#pragma once
#include <cstddef>
#include <cstdint>

namespace hooking {

inline constexpr size_t kCodeChunkSize = 128;

// A fresh chunk of kCodeChunkSize bytes (readable and executable, 16-byte aligned) near `site` on
// x64 (anywhere on x86); nullptr when no memory can be had within reach.
uint8_t* AllocateCodeChunk(const void* site);

// Gives back the chunk most recently allocated, when it was never used.
void ReturnCodeChunk(uint8_t* chunk);

// Copies bytes into pool memory (lifting write protection only for the copy).
bool WriteCode(uint8_t* at, const void* bytes, size_t size);

// Replaces an aligned pointer-sized word of pool code in one store, so a thread jumping through it
// sees either the old or the new target.
bool WriteCodeWord(uint8_t* at, uintptr_t value);

}  // namespace hooking
