// The bytes of a SID built from its parts: the generators' SID values, and tests that hand SIDs
// to the code.
#pragma once

#include "ByteWriter.h"

#include <cstdint>
#include <vector>

namespace quillmark {

// Revision, sub-authority count, the 48-bit identifier authority big-endian, then the
// sub-authorities little-endian. storedCount (0 to 255) stores another count than the
// sub-authorities given, and revision another revision than 1, for malformed SIDs.
inline std::vector<std::uint8_t> sidBytes(std::uint8_t revision, std::uint64_t authority,
                                          const std::vector<std::uint32_t> &subs,
                                          int storedCount = -1) {
  ByteWriter b;
  b.u8(revision);
  b.u8(storedCount >= 0 ? static_cast<std::uint64_t>(storedCount) : subs.size());
  for (int i = 5; i >= 0; --i)
    b.u8(authority >> (8 * i));
  for (const std::uint32_t s : subs)
    b.u32(s);
  return b.take();
}

// A well-formed SID (revision 1).
inline std::vector<std::uint8_t> sidBytes(std::uint64_t authority,
                                          const std::vector<std::uint32_t> &subs) {
  return sidBytes(1, authority, subs);
}

} // namespace quillmark
