// Security identifiers over raw bytes: validity test and accessors, bounded by the bytes given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace quillmark {

// A SID is a revision byte, a sub-authority count byte, six identifier-authority bytes (most
// significant first) and that many little-endian 32-bit sub-authorities.
inline constexpr std::uint8_t kSidRevision = 1;
inline constexpr std::uint8_t kSidMaxSubAuthorities = 15;

// True when the bytes start with a whole SID of revision 1 with at most 15 sub-authorities.
bool isValidSid(std::span<const std::uint8_t> sid);

// Size in bytes of the SID the bytes start with, from its count byte (0 when not even the
// fixed part is there).
std::size_t sidLength(std::span<const std::uint8_t> sid);

// The 48-bit identifier authority; 0 when the bytes are too short.
std::uint64_t sidIdentifierAuthority(std::span<const std::uint8_t> sid);

// The sub-authority count byte; 0 when the bytes are too short.
std::uint8_t sidSubAuthorityCount(std::span<const std::uint8_t> sid);

// Sub-authority n (counted from 0); 0 when it lies outside the bytes.
std::uint32_t sidSubAuthority(std::span<const std::uint8_t> sid, std::uint32_t n);

} // namespace quillmark
