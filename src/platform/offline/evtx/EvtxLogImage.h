// An .evtx log file held in memory and served as classic event records, in record-number order.
#pragma once

#include "platform/offline/evtx/EvtxChunk.h"
#include "platform/offline/evtx/EvtxEventMapper.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace quillmark {

// The file is a 4 KiB header followed by 64 KiB chunks of event records. Every chunk that
// carries a chunk signature is read, whatever the file header's chunk count says (a header
// left dirty by a crash may count too few). A chunk with a bad signature, impossible offsets
// or a wrong non-zero checksum is passed over; a record whose binary XML cannot be decoded is
// left out. Records are decoded once when the file is loaded (to learn which decode and their
// classic length) and again each time one is copied; the image holds the file's bytes and
// 16 bytes per record, and never more than one chunk's compiled templates.
class EvtxLogImage {
public:
  static constexpr std::uint32_t fileHeaderSize = 0x1000;

  // True when the bytes start with the EVTX file signature "ElfFile\0".
  static bool hasSignature(std::span<const std::uint8_t> bytes);

  // Reads the log in bytes. Returns 0, or 1500 when the bytes are not an EVTX file.
  std::uint32_t load(std::vector<std::uint8_t> bytes);

  std::size_t recordCount() const { return entries_.size(); }
  std::uint32_t recordLength(std::size_t index) const { return entries_[index].length; }
  std::uint32_t recordNumber(std::size_t index) const { return entries_[index].number; }
  // Writes classic record index (recordLength(index) bytes) to out.
  void copyRecord(std::size_t index, std::uint8_t *out) const;

  // Chunks passed over as damaged, and records that could not be decoded.
  std::size_t skippedChunks() const { return skippedChunks_; }
  std::size_t skippedRecords() const { return skippedRecords_; }

private:
  struct Entry {
    std::uint64_t position; // of the record in the file
    std::uint32_t number;
    std::uint32_t length;
  };

  std::span<const std::uint8_t> chunkBytes(std::uint64_t chunk) const;

  std::vector<std::uint8_t> bytes_;
  std::vector<Entry> entries_;
  std::size_t skippedChunks_ = 0;
  std::size_t skippedRecords_ = 0;

  // The chunk decoded last, its templates kept for the next record of the same chunk.
  mutable std::mutex mutex_;
  mutable EvtxChunk chunk_;
  mutable std::uint64_t chunkIndex_ = ~std::uint64_t{0};
  mutable EvtxEventMapper mapper_;
  mutable std::vector<std::uint8_t> record_;
};

} // namespace quillmark
