// The classic .evt file's on-disk header and end-of-file record: their field offsets.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillmark {

// Field offsets are named after the fields and read qualified (evtxchunk::flags), as
// eventlog/EventRecordLayout.h names a record's: they are not free constants.
// NOLINTBEGIN(readability-identifier-naming)

// The file header, 0x30 bytes at the start of the file; its size stands at both ends.
namespace evtheader {
inline constexpr std::size_t headerSize = 0;
inline constexpr std::size_t signature = 4; // "LfLe"
inline constexpr std::size_t majorVersion = 8;
inline constexpr std::size_t minorVersion = 12;
inline constexpr std::size_t startOffset = 0x10; // the oldest record
inline constexpr std::size_t endOffset = 0x14;   // the end-of-file record
inline constexpr std::size_t currentRecordNumber = 0x18;
inline constexpr std::size_t oldestRecordNumber = 0x1C;
inline constexpr std::size_t maxSize = 0x20;
inline constexpr std::size_t flags = 0x24; // dirty, wrapped, full, archive bits
inline constexpr std::size_t retention = 0x28;
inline constexpr std::size_t endHeaderSize = 0x2C;
} // namespace evtheader

// The end-of-file record written after the newest record: its size, four marker words, then
// where the records begin and end and the record numbers, and its size again.
namespace evteof {
inline constexpr std::size_t recordSize = 0;
inline constexpr std::size_t marker1 = 4;  // 0x11111111
inline constexpr std::size_t marker2 = 8;  // 0x22222222
inline constexpr std::size_t marker3 = 12; // 0x33333333
inline constexpr std::size_t marker4 = 16; // 0x44444444
inline constexpr std::size_t beginRecord = 20;
inline constexpr std::size_t endRecord = 24;
inline constexpr std::size_t currentRecordNumber = 28;
inline constexpr std::size_t oldestRecordNumber = 32;
inline constexpr std::size_t recordSizeEnd = 36;
} // namespace evteof

// NOLINTEND(readability-identifier-naming)

} // namespace quillmark
