// Executable memory for relays and trampolines, placed within rel32 reach of the routines they serve.
// Never freed: a thread may still be running in a trampoline long after its hook was removed. The pool
// outlives the library that made it: a later load into the same process finds it again and takes back
// the chunks that earlier loads gave back, so loading and unloading again and again costs no new memory.
// Safe for concurrent callers: the pool has its own lock, shared by every copy of this layer in the
// process that found the same pool.
#pragma once
#include <cstddef>
#include <cstdint>

namespace hooking {

inline constexpr size_t kCodeChunkSize = 128;

// Whether `chunk`, given back by an earlier hook of the same routine, holds exactly the code that
// would be written for the routine now (the caller builds that code for the chunk's own address).
using SameCode = bool (*)(const uint8_t* chunk, void* context);

// A chunk of kCodeChunkSize bytes (readable and executable, 16-byte aligned) for `routine`, near it on
// x64 (anywhere on x86). When a chunk that an earlier hook of this routine gave back holds the code
// wanted now (sameCode), that one is taken again and *reused is set: its code is already in place.
// Otherwise a chunk that may serve any routine. nullptr when no memory can be had within reach.
uint8_t* TakeCodeChunk(const void* routine, SameCode sameCode, void* context, bool* reused);

// Gives back a chunk that threads may have run or may still run: its code stays exactly as it is, and
// only a later hook of the same routine that wants that very code takes it again.
void ReleaseCodeChunk(uint8_t* chunk);

// Gives back a chunk that no thread can have reached: it may serve any routine.
void ReturnCodeChunk(uint8_t* chunk);

// Copies bytes into pool memory (lifting write protection only for the copy).
bool WriteCode(uint8_t* at, const void* bytes, size_t size);

// Replaces an aligned pointer-sized word of pool code in one store, so a thread jumping through it
// sees either the old or the new target.
bool WriteCodeWord(uint8_t* at, uintptr_t value);

}  // namespace hooking
