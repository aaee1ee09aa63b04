// The PE image's on-disk headers that a message module is read through: field offsets of the
// DOS stub header, the file (COFF) header, the optional header, section headers, and resource
// directories and their entries.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillmark {

// Field offsets are named after the fields and read qualified (evtxchunk::flags), as
// eventlog/EventRecordLayout.h names a record's: they are not free constants.
// NOLINTBEGIN(readability-identifier-naming)

// The DOS header at the start of the file: "MZ", and where the PE signature lies.
namespace pedos {
inline constexpr std::size_t size = 0x40;
inline constexpr std::size_t peOffset = 0x3C;
} // namespace pedos

// "PE\0\0", then the file header.
inline constexpr std::size_t peSignatureSize = 4;

namespace pefile {
inline constexpr std::size_t sectionCount = 2;
inline constexpr std::size_t optionalHeaderSize = 16;
inline constexpr std::size_t size = 20;
} // namespace pefile

// The optional header; the 32- and 64-bit forms differ in where the data directories begin.
namespace peoptional {
inline constexpr std::size_t magic = 0;
inline constexpr std::uint16_t magic32 = 0x10B;
inline constexpr std::uint16_t magic64 = 0x20B;
inline constexpr std::size_t headersSize = 60;
inline constexpr std::size_t directoryCount32 = 92;
inline constexpr std::size_t directories32 = 96;
inline constexpr std::size_t directoryCount64 = 108;
inline constexpr std::size_t directories64 = 112;
// A data directory: its address (4) and size (4).
inline constexpr std::size_t directorySize = 8;
} // namespace peoptional

namespace pesection {
inline constexpr std::size_t virtualSize = 8;
inline constexpr std::size_t virtualAddress = 12;
inline constexpr std::size_t rawSize = 16;
inline constexpr std::size_t rawOffset = 20;
inline constexpr std::size_t size = 40;
} // namespace pesection

// A resource directory: its counts of named and numbered entries, then the entries, each a name
// or identifier (4) and a data or subdirectory offset (4), the high bit telling which.
namespace peresource {
inline constexpr std::size_t namedCount = 12;
inline constexpr std::size_t idCount = 14;
inline constexpr std::size_t entries = 16;
inline constexpr std::size_t entrySize = 8;
} // namespace peresource

// NOLINTEND(readability-identifier-naming)

} // namespace quillmark
