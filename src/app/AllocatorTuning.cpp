// The allocator setting for reads on the worker thread.
#include "app/AllocatorTuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quillmark {

std::size_t allocatorHeapPadding() {
  // glibc's largest heap of a thread's arena: 64 MiB with 64-bit addresses, 1 MiB otherwise.
  return sizeof(void *) == 8 ? std::size_t{64} << 20 : std::size_t{1} << 20;
}

void tuneMemoryAllocator() {
#if defined(__GLIBC__)
  // The worker reads a large log into memory of its own arena. glibc makes such an arena's heap
  // writable as it grows, one mprotect call per page, and only the padding is made writable
  // when a heap is created; with a whole heap of padding the records of a large log are
  // gathered without those calls, which cost the read a tenth of its time. The price: up to
  // that much freed memory stays with each arena instead of going back to the system, and
  // large blocks are always mapped on their own (the padding fixes the mapping threshold).
  mallopt(M_TOP_PAD, static_cast<int>(allocatorHeapPadding()));
#endif
}

} // namespace quillmark
