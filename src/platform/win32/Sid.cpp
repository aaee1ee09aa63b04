// Security identifiers through advapi32: the system's validity test and accessors, applied only
// to bytes that hold the whole SID, on an aligned copy.
#include "platform/Sid.h"

#include <array>
#include <cstring>
#include <windows.h>

namespace quillmark {

namespace {

constexpr std::size_t kFixedPart = 8;

// The SID's bytes copied into aligned storage; false when the bytes do not hold all of it.
struct SidCopy {
  alignas(DWORD) std::array<std::uint8_t, kFixedPart + 4 * 255> bytes{};

  bool load(std::span<const std::uint8_t> sid) {
    const std::size_t length = sidLength(sid);
    if (length == 0 || length > sid.size())
      return false;
    std::memcpy(bytes.data(), sid.data(), length);
    return true;
  }
  PSID get() { return bytes.data(); }
};

} // namespace

bool isValidSid(std::span<const std::uint8_t> sid) {
  SidCopy copy;
  return copy.load(sid) && IsValidSid(copy.get()) != FALSE;
}

std::size_t sidLength(std::span<const std::uint8_t> sid) {
  if (sid.size() < kFixedPart)
    return 0;
  return kFixedPart + 4 * static_cast<std::size_t>(sid[1]);
}

std::uint64_t sidIdentifierAuthority(std::span<const std::uint8_t> sid) {
  SidCopy copy;
  if (sid.size() < kFixedPart)
    return 0;
  // The authority lies in the fixed part; the sub-authorities need not be there for it.
  std::memcpy(copy.bytes.data(), sid.data(), kFixedPart);
  const SID_IDENTIFIER_AUTHORITY *authority = GetSidIdentifierAuthority(copy.get());
  std::uint64_t value = 0;
  for (BYTE b : authority->Value)
    value = value << 8 | b;
  return value;
}

std::uint8_t sidSubAuthorityCount(std::span<const std::uint8_t> sid) {
  SidCopy copy;
  if (sid.size() < kFixedPart)
    return 0;
  std::memcpy(copy.bytes.data(), sid.data(), kFixedPart);
  return *GetSidSubAuthorityCount(copy.get());
}

std::uint32_t sidSubAuthority(std::span<const std::uint8_t> sid, std::uint32_t n) {
  SidCopy copy;
  if (sid.size() < kFixedPart || n >= sid[1] || kFixedPart + 4 * (std::size_t{n} + 1) > sid.size())
    return 0;
  std::memcpy(copy.bytes.data(), sid.data(), kFixedPart + 4 * (std::size_t{n} + 1));
  return *GetSidSubAuthority(copy.get(), n);
}

} // namespace quillmark
