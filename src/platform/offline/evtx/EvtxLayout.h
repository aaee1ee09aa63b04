// The .evtx file's on-disk headers: field offsets of the file header, the chunk header, the
// event record header and a chunk's template definition.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillmark {

// Field offsets are named after the fields and read qualified (evtxchunk::flags), as
// eventlog/EventRecordLayout.h names a record's: they are not free constants.
// NOLINTBEGIN(readability-identifier-naming)

// The file header, at the start of the file; its block fills the first 4 KiB, after which the
// 64 KiB chunks follow.
namespace evtxfile {
inline constexpr std::size_t signature = 0; // "ElfFile\0"
inline constexpr std::size_t signatureSize = 8;
inline constexpr std::size_t firstChunk = 8;
inline constexpr std::size_t lastChunk = 16;
inline constexpr std::size_t nextRecordIdentifier = 24;
inline constexpr std::size_t headerSize = 32; // holds 128, the header's size
inline constexpr std::size_t minorVersion = 36;
inline constexpr std::size_t majorVersion = 38;
inline constexpr std::size_t headerBlockSize = 40; // holds 4096, the header block's size
inline constexpr std::size_t chunkCount = 42;
inline constexpr std::size_t flags = 120;
inline constexpr std::size_t checksum = 124; // CRC-32 of the first 120 bytes
} // namespace evtxfile

// The chunk header, at the start of each chunk: 128 bytes of fields, then the string and
// template tables up to the first record at 512.
namespace evtxchunk {
inline constexpr std::size_t signature = 0; // "ElfChnk\0"
inline constexpr std::size_t signatureSize = 8;
inline constexpr std::size_t firstRecordNumber = 8;
inline constexpr std::size_t lastRecordNumber = 16;
inline constexpr std::size_t firstRecordIdentifier = 24;
inline constexpr std::size_t lastRecordIdentifier = 32;
inline constexpr std::size_t headerSize = 40; // 128: where the tables start
inline constexpr std::size_t lastRecordOffset = 44;
inline constexpr std::size_t freeSpaceOffset = 48; // end of the records in use
inline constexpr std::size_t recordsChecksum = 52;
inline constexpr std::size_t flags = 120;
inline constexpr std::size_t headerChecksum = 124;
// The fields the header checksum covers (those before flags); the tables after the fields are
// covered too.
inline constexpr std::size_t checkedFieldsSize = 120;
// The value of headerSize, and the offset of the string and template tables.
inline constexpr std::uint32_t fieldsSize = 128;
} // namespace evtxchunk

// An event record's header; the record ends with a copy of its size.
namespace evtxrecord {
inline constexpr std::size_t signature = 0; // "**\0\0"
inline constexpr std::size_t size = 4;
inline constexpr std::size_t identifier = 8;
inline constexpr std::size_t written = 16; // FILETIME
} // namespace evtxrecord

// A template definition inside a chunk: next definition (4), GUID (16), size of its binary XML
// (4), then the binary XML.
namespace evtxtemplate {
inline constexpr std::size_t next = 0;
inline constexpr std::size_t identifier = 4;
inline constexpr std::size_t dataSize = 20;
} // namespace evtxtemplate

// NOLINTEND(readability-identifier-naming)

} // namespace quillmark
