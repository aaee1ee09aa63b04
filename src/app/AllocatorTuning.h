// Start-up settings of the C library's memory allocator for the window's large reads.
#pragma once

#include <cstddef>

namespace quillmark {

// On the GNU C library: each thread's own arena is made writable a whole heap at a time (see
// the definition for why). Elsewhere nothing changes. Called once at program start, before
// threads are started.
void tuneMemoryAllocator();

// The padding tuneMemoryAllocator asks for: the size of one heap of a thread's arena.
std::size_t allocatorHeapPadding();

} // namespace quillmark
