// A classic .evt log file held in memory: its live records located, in order, oldest first.
#pragma once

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

  // Reads the log in bytes. Returns 0, or 1500 when the bytes are not a classic log (bad
  // header, or neither an end-of-file record nor any valid record in the record area).
  std::uint32_t load(std::vector<std::uint8_t> bytes);
  // The same over bytes that owner keeps alive (a mapping, or memory shared with others).
  std::uint32_t load(std::span<const std::uint8_t> bytes, std::shared_ptr<const void> owner);

  std::size_t recordCount() const { return starts_.size(); }
  std::uint32_t recordLength(std::size_t index) const { return lengths_[index]; }
  std::uint32_t recordNumber(std::size_t index) const;
  // Copies record index whole (joining the two parts of a split record) to out.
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
  // True when no end-of-file record was found and the records were located by a scan.
  bool recoveredByScan() const { return scanned_; }

private:
  std::uint64_t wrap(std::uint64_t offset) const;
  std::uint32_t u32(std::uint64_t offset) const;
  bool isEofRecord(std::uint64_t offset) const;
  bool findEofRecord(std::uint64_t &offset) const;
  // The length of a valid record at offset when at most room bytes are left for it, else 0.
  std::uint32_t validRecordAt(std::uint64_t offset, std::uint64_t room) const;
  // Lists the valid records of the stretch of size bytes from start, skipping damage.
  void walk(std::uint64_t start, std::uint64_t size);
  std::uint32_t scan();

  std::shared_ptr<const void> owner_;
  std::span<const std::uint8_t> bytes_;
  std::vector<std::uint32_t> starts_;
  std::vector<std::uint32_t> lengths_;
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
