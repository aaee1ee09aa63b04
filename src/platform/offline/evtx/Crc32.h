// The CRC-32 (IEEE 802.3, reflected) that guards EVTX file and chunk headers and record areas.
#pragma once

#include <cstdint>
#include <span>

namespace quillmark {

// The checksum of bytes, continuing from crc (0 to start).
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

} // namespace quillmark
