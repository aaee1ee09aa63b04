// The text form of a security identifier.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quillmark {

// "S-1-", the identifier authority, then "-" and each sub-authority, all in decimal; empty when
// the bytes do not start with a valid SID.
std::u16string SidToText(std::span<const std::uint8_t> Sid);

} // namespace quillmark
