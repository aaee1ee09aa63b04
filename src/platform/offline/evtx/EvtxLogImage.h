// An .evtx log file's records located and served as classic event records, in record order.
#pragma once

#include "platform/offline/evtx/EvtxChunk.h"
#include "platform/offline/evtx/EvtxEventMapper.h"
#include "platform/offline/files/ByteWindow.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace quillmark {

// The file is a 4 KiB header followed by 64 KiB chunks of event records. Every chunk that
// carries a chunk signature is read, whatever the file header's chunk count says (a header
// left dirty by a crash may count too few). Damage costs only what it covers: a chunk whose
// header checksum is wrong, or whose free-space offset is impossible or lies past the end of a
// cut file, still gives every whole record it holds; after a record that is not whole the next
// one is found by its signature and framing; a record whose binary XML cannot be decoded, or
// that asks for more work than a record or its chunk may take, is left out. What is lost is
// counted, by records where they can be told apart, else by the gap in record identifiers.
//
// The image keeps 24 bytes per record, never the file: a file is read through a bounded window
// one chunk at a time while the records are located, and each record is decoded again from its
// chunk when it is copied, through a cursor of the caller's own (a window onto the same bytes
// and the chunk's compiled templates). An image is not changed after it is loaded.
class EvtxLogImage {
public:
  static constexpr std::uint32_t fileHeaderSize = 0x1000;
  // Decoding work all the records of one chunk may take at most, when the file is loaded; the
  // records past it are left out as damage.
  static constexpr std::size_t maxChunkWork = std::size_t{1} << 23;

  // True when the bytes start with the EVTX file signature "ElfFile\0".
  static bool hasSignature(std::span<const std::uint8_t> bytes);

  // Asked between chunks while a file is loaded: true stops the load.
  using CancelCheck = std::function<bool()>;

  // Locates the records of the log that bytes hold, a chunk at a time. Returns 0, 1500 when the
  // bytes are not an EVTX file, hold chunks none of which is readable, or cannot be read, or
  // 1223 when cancelled says so before a chunk (the image then holds no records).
  std::uint32_t load(ByteWindow &bytes, const CancelCheck &cancelled = {});
  // The same over bytes in memory, which the image keeps: its records are then copied with
  // copyRecord(index, out).
  std::uint32_t load(std::vector<std::uint8_t> bytes);

  std::size_t recordCount() const { return entries_.size(); }
  std::uint32_t recordLength(std::size_t index) const { return entries_[index].length; }
  // The record's identifier, all 64 bits (the classic record carries the low 32).
  std::uint64_t recordNumber(std::size_t index) const { return entries_[index].number; }

  // What a reader of the records keeps between copies: its window onto the file and the chunk
  // decoded last.
  class Cursor {
  public:
    explicit Cursor(ByteWindow bytes) : bytes_(std::move(bytes)) {}

  private:
    friend class EvtxLogImage;
    ByteWindow bytes_;
    EvtxChunk chunk_;
    std::uint64_t chunkIndex_ = ~std::uint64_t{0};
    EvtxEventMapper mapper_;
    std::vector<std::uint8_t> record_;
  };
  // Writes record index (recordLength(index) bytes) to out, read through cursor over the bytes
  // the image was loaded from. False when they no longer hold that record (the file changed).
  bool copyRecord(std::size_t index, Cursor &cursor, std::uint8_t *out) const;
  // The same from the bytes in memory that the image was loaded from and keeps.
  void copyRecord(std::size_t index, std::uint8_t *out) const;

  // Chunks that could not be read at all (not counting space never written).
  std::size_t skippedChunks() const { return skippedChunks_; }
  // Records lost to damage, those of unreadable chunks included.
  std::uint64_t skippedRecords() const { return skippedRecords_; }

private:
  struct Entry {
    std::uint64_t position; // of the record in the file
    std::uint64_t number;
    std::uint32_t length;
  };
  // The record identifiers a chunk held, for counting what an unreadable neighbour lost.
  struct ChunkIds {
    bool readable = false;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
  };

  // The bytes of chunk c through the window (a cut last chunk is shorter); empty when there
  // are none or they cannot be read.
  static std::span<const std::uint8_t> chunkBytes(ByteWindow &bytes, std::uint64_t c);
  // Lists the records of the chunk opened in chunk, counting what it loses.
  void readChunk(std::uint64_t c, EvtxChunk::Check check, EvtxChunk &chunk, EvtxEventMapper &mapper,
                 ChunkIds &ids);
  // Counts the records of the unreadable chunks from their readable neighbours.
  void countUnreadable(const std::vector<ChunkIds> &chunks,
                       const std::vector<std::uint64_t> &unreadable);

  std::vector<Entry> entries_;
  std::size_t skippedChunks_ = 0;
  std::uint64_t skippedRecords_ = 0;

  // The bytes in memory that load(bytes) was given, and the cursor copyRecord(index, out) uses.
  std::shared_ptr<const std::vector<std::uint8_t>> memory_;
  mutable std::mutex mutex_;
  mutable std::optional<Cursor> memoryCursor_;
};

} // namespace quillmark
