// Security identifiers over raw bytes.
#include "platform/Sid.h"

#include "platform/LittleEndian.h"

namespace quillmark {

namespace {
constexpr std::size_t kSidFixedPart = 8;
} // namespace

std::size_t sidLength(std::span<const std::uint8_t> sid) {
  if (sid.size() < kSidFixedPart)
    return 0;
  // Uses only the count byte, so the result may exceed the bytes given; a count of 2 gives 8 + 8 =
  // 16.
  return kSidFixedPart + 4u * sid[1];
}

bool isValidSid(std::span<const std::uint8_t> sid) {
  if (sid.size() < kSidFixedPart)
    return false;
  // Revision and count are checked before the length, so a count above 15 is refused even when
  // enough bytes follow.
  if (sid[0] != kSidRevision || sid[1] > kSidMaxSubAuthorities)
    return false;
  return sidLength(sid) <= sid.size();
}

std::uint64_t sidIdentifierAuthority(std::span<const std::uint8_t> sid) {
  if (sid.size() < kSidFixedPart)
    return 0;
  std::uint64_t value = 0;
  // Bytes 2 to 7 are read most significant first into a 48-bit value.
  for (std::size_t i = 2; i < 8; ++i)
    value = (value << 8) | sid[i];
  return value;
}

std::uint8_t sidSubAuthorityCount(std::span<const std::uint8_t> sid) {
  return sid.size() < kSidFixedPart ? 0 : sid[1];
}

std::uint32_t sidSubAuthority(std::span<const std::uint8_t> sid, std::uint32_t n) {
  // The count is 0 for bytes that are too short, so every n is refused then.
  if (n >= sidSubAuthorityCount(sid))
    return 0;
  // value_or(0) covers a count byte that claims more sub-authorities than the bytes hold.
  return le::u32(sid, kSidFixedPart + 4ull * n).value_or(0);
}

} // namespace quillmark
