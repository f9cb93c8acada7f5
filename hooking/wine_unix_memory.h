// Wine reports the memory that its own Unix side uses (its C library's heap, its Unix libraries, their
// stacks) as free, and reserving there at a fixed address maps over it, corrupting Wine itself. A
// placement that picks its own address asks here first.
#pragma once
#include <cstddef>
#include <cstdint>

namespace hooking {

// True when the range meets memory that Wine's Unix side uses: any Unix mapping there other than an
// inaccessible reservation (which is how Wine keeps address space for Windows); [*start, *end) is then
// the lowest such mapping in the range. Always false on Windows.
bool WineUnixSideUses(uintptr_t begin, size_t size, uintptr_t* start, uintptr_t* end);

}  // namespace hooking
