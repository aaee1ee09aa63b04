// A classic .evt log file's live records located, in order, oldest first.
#pragma once

#include "platform/offline/files/ByteWindow.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace quillmark {

// The file is a 0x30-byte header followed by a circular record area that runs to the end of
// the file. The end-of-file record names the oldest live record (BeginRecord); the live
// records run from there up to the end-of-file record itself, wrapping from the end of the
// file to offset 0x30, so one record may be split across the end of the file. Whatever lies
// between the end-of-file record and the oldest record is stale and never listed.
//
// When no end-of-file record can be found (a damaged one, or a header whose EndOffset is
// garbage), the whole record area is scanned instead and every valid record listed in the
// order of its record number: one damaged record must not cost a whole log.
//
// The image keeps only where each record lies, its length and its number (12 bytes a record),
// never the file: the file is read through a bounded window while the records are located, and
// each record is copied out through a window onto the same bytes when it is wanted. An image is
// not changed after it is loaded, so open logs may share it, each with a window of its own.
class EvtLogImage {
public:
  static constexpr std::uint32_t headerSize = 0x30;
  static constexpr std::uint32_t eofRecordSize = 0x28;
  static constexpr std::uint32_t signature = 0x654C664C; // "LfLe"
  static constexpr std::uint32_t flagDirty = 0x1;
  static constexpr std::uint32_t flagWrapped = 0x2;
  static constexpr std::uint32_t flagLogFull = 0x4;
  static constexpr std::uint32_t flagArchiveSet = 0x8;
  // The smallest record: the fixed part and the trailing copy of Length.
  static constexpr std::uint32_t minRecordSize = 0x3C;
  // The largest record taken for one; a longer Length is damage (real records stay far below,
  // and the reader's buffer never grows beyond this either).
  static constexpr std::uint32_t maxRecordSize = 16u << 20;
  // The largest file taken for a log: its offsets are 32-bit.
  static constexpr std::uint64_t maxFileSize = 0xFFFFFFFFu;

  // True when header (the first headerSize bytes of a file, or more) is a classic log's header;
  // lets a caller refuse a file before reading the rest of it.
  static bool validHeader(std::span<const std::uint8_t> header);

  // Locates the records of the log that bytes hold, reading them through the window. Returns 0,
  // or 1500 when the bytes are not a classic log (bad header, or neither an end-of-file record
  // nor any valid record in the record area) or the file could not be read to the end.
  std::uint32_t load(ByteWindow &bytes);
  // The same over bytes in memory, which the image keeps: its records are then copied with
  // copyRecord(index, out).
  std::uint32_t load(std::vector<std::uint8_t> bytes);
  // The same over bytes that owner keeps alive (a mapping, or memory shared with others).
  std::uint32_t load(std::span<const std::uint8_t> bytes, std::shared_ptr<const void> owner);

  std::size_t recordCount() const { return records_.size(); }
  std::uint32_t recordLength(std::size_t index) const { return records_[index].length; }
  std::uint32_t recordNumber(std::size_t index) const { return records_[index].number; }
  // Copies record index whole (joining the two parts of a split record) to out from bytes, the
  // bytes the image was loaded from. False when they no longer hold that record where it was
  // located (the file changed or got shorter since) or cannot be read.
  bool copyRecord(std::size_t index, ByteWindow &bytes, std::uint8_t *out) const;
  // The same from the bytes in memory that the image was loaded from and keeps.
  void copyRecord(std::size_t index, std::uint8_t *out) const;

  std::uint32_t flags() const { return flags_; }
  // Offsets and numbers as the end-of-file record gives them (after a scan: as found).
  std::uint32_t beginRecord() const { return begin_; }
  std::uint32_t endRecord() const { return end_; }
  std::uint32_t currentRecordNumber() const { return currentNumber_; }
  std::uint32_t oldestRecordNumber() const { return oldestNumber_; }
  // Bytes of the live area passed over because they held no valid record.
  std::uint64_t skippedBytes() const { return skipped_; }
  // Stretches of the live area passed over: each counts as one damaged record.
  std::uint64_t damagedRecords() const { return damaged_; }
  // Records lost to the damage passed over: the record numbers missing between those found (and
  // before and after them, by the end-of-file record's numbers when there is one), at least one
  // per damaged stretch; 0 when nothing was passed over.
  std::uint64_t lostRecords() const;
  // True when no end-of-file record was found and the records were located by a scan.
  bool recoveredByScan() const { return scanned_; }

private:
  struct Record {
    std::uint32_t start;
    std::uint32_t length;
    std::uint32_t number;
  };

  std::uint32_t locate();
  std::uint64_t wrap(std::uint64_t offset) const;
  // The word at offset of the circular area, through the window; distant: without moving it.
  // 0 once the file cannot be read (failed_ set).
  std::uint32_t u32(std::uint64_t offset, bool distant = false);
  bool isEofRecord(std::uint64_t offset);
  bool findEofRecord(std::uint64_t endOffset, std::uint64_t &offset);
  // The length of a valid record at offset when at most room bytes are left for it, else 0.
  std::uint32_t validRecordAt(std::uint64_t offset, std::uint64_t room);
  // Lists the valid records of the stretch of size bytes from start, skipping damage.
  void walk(std::uint64_t start, std::uint64_t size);
  std::uint32_t scan(std::uint64_t startOffset);

  // The bytes in memory that load(bytes) or load(bytes, owner) was given.
  std::shared_ptr<const void> owner_;
  std::span<const std::uint8_t> memory_;
  // The bytes being read while load() runs.
  ByteWindow *bytes_ = nullptr;
  bool failed_ = false;
  std::vector<Record> records_;
  std::uint64_t size_ = 0;
  std::uint64_t areaSize_ = 0;
  std::uint32_t flags_ = 0;
  std::uint32_t begin_ = 0;
  std::uint32_t end_ = 0;
  std::uint32_t currentNumber_ = 0;
  std::uint32_t oldestNumber_ = 0;
  std::uint64_t skipped_ = 0;
  std::uint64_t damaged_ = 0;
  bool scanned_ = false;
};

} // namespace quillmark
