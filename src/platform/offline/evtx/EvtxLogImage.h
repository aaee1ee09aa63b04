// An .evtx log file's records located and served as classic event records, in record order.
#pragma once

#include "platform/offline/evtx/EvtxChunk.h"
#include "platform/offline/evtx/EvtxEventMapper.h"
#include "platform/offline/files/ByteWindow.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

namespace quillmark {

class EvtxReadAhead;

// The file is a 4 KiB header followed by 64 KiB chunks of event records. Every chunk that
// carries a chunk signature is read, whatever the file header's chunk count says (a header
// left dirty by a crash may count too few). Damage costs only what it covers: a chunk whose
// header checksum is wrong, or whose free-space offset is impossible or lies past the end of a
// cut file, still gives every whole record it holds; after a record that is not whole the next
// one is found by its signature and framing; a record whose binary XML cannot be decoded, or
// that asks for more work than a record or its chunk may take, is left out. What is lost is
// counted, by records where they can be told apart, else by the gap in record identifiers.
//
// Loading only frames the records: the image keeps 24 bytes per record (its position and
// identifier), in identifier order, never the file, which is read through a bounded window one
// chunk at a time. Records are decoded once, when a reader first asks for one of its chunk:
// the reader's cursor decodes all the records of that chunk into classic records and keeps a
// few such chunks, and counts the records of it that cannot be decoded as lost then; given a
// second window onto the bytes, it decodes the chunks the reader meets next on a thread
// (EvtxReadAhead). Records come in the order of their record headers' identifiers. Loading
// decodes records only until one decodes, so that a file none of whose records can be read is
// refused. An image is not changed after it is loaded; readers share it, each with a cursor.
class EvtxLogImage {
public:
  static constexpr std::uint32_t fileHeaderSize = 0x1000;
  // Decoding work all the records of one chunk may take at most; the records past it are left
  // out as damage.
  static constexpr std::size_t maxChunkWork = std::size_t{1} << 23;

  // True when the bytes start with the EVTX file signature "ElfFile\0".
  static bool hasSignature(std::span<const std::uint8_t> bytes);

  // Asked between chunks while a file is loaded: true stops the load.
  using CancelCheck = std::function<bool()>;

  // Locates the records of the log that bytes hold, a chunk at a time. Returns 0, 1500 when the
  // bytes are not an EVTX file, hold chunks or records none of which is readable, or cannot be
  // read, or 1223 when cancelled says so before a chunk (the image then holds no records).
  std::uint32_t load(ByteWindow &bytes, const CancelCheck &cancelled = {});
  // The same over bytes in memory, which the image keeps: memoryCursor() reads its records.
  std::uint32_t load(std::vector<std::uint8_t> bytes);

  // The records framed whole, in identifier order; a reader passes over those its cursor finds
  // cannot be decoded.
  std::size_t recordCount() const { return entries_.size(); }
  // The record's identifier, all 64 bits (the classic record carries the low 32).
  std::uint64_t recordNumber(std::size_t index) const { return entries_[index].number; }

  // The chunk record index lies in, and how many chunks the file has.
  std::uint64_t chunkOf(std::size_t index) const {
    return (entries_[index].position - fileHeaderSize) / EvtxChunk::size;
  }
  std::uint64_t chunkCount() const { return chunkCount_; }

  static constexpr std::uint64_t noChunk = ~std::uint64_t{0};
  // The classic records of one chunk, by their place among the chunk's framed records.
  struct DecodedChunk {
    std::uint64_t chunk = noChunk;
    // False when the bytes no longer hold the chunk that was loaded (the file changed).
    bool readable = false;
    // Where record k starts in bytes (it ends where record k + 1 starts); lost ones are empty.
    std::vector<std::uint32_t> starts;
    std::vector<std::uint8_t> bytes;
    // The positions of the records that cannot be decoded.
    std::vector<std::uint64_t> lost;
    // When a reader used it last, for keeping the chunks in use.
    std::uint64_t used = 0;
  };
  // What decoding a chunk takes: a window onto the bytes, the chunk opened last (its compiled
  // templates kept from chunk to chunk) and the mapper of events to classic records.
  struct Decoder {
    explicit Decoder(ByteWindow window) : bytes(std::move(window)) {}
    ByteWindow bytes;
    EvtxChunk chunk;
    std::uint64_t open = noChunk;
    EvtxEventMapper mapper;
    std::vector<std::uint8_t> record;
  };
  // Decodes every record of chunk c through decoder into out (its buffers reused), in file
  // order within the chunk's work, as a reader serves them.
  void decodeChunk(std::uint64_t c, Decoder &decoder, DecodedChunk &out) const;

  // What one reader of the records keeps: its window onto the file, the classic records of the
  // chunks it decoded last, and what it found lost.
  class Cursor {
  public:
    // reopen, when given, opens another window onto the same bytes: a thread of the cursor's
    // then decodes through it the chunks a reader reading on in one direction needs next.
    using Reopen = std::function<std::optional<ByteWindow>()>;
    explicit Cursor(ByteWindow bytes, Reopen reopen = {});
    Cursor(Cursor &&) noexcept;
    Cursor &operator=(Cursor &&) noexcept;
    ~Cursor();

    enum class Fetch {
      Record, // record holds the classic record
      Lost,   // the record cannot be decoded (counted in lostRecords())
      Changed // the bytes no longer hold the record located when loading (the file changed)
    };
    // Records that could not be decoded, of the chunks this cursor decoded.
    std::uint64_t lostRecords() const { return lost_; }

  private:
    friend class EvtxLogImage;
    Decoder decoder_;
    Reopen reopen_;
    std::unique_ptr<EvtxReadAhead> ahead_;
    std::vector<DecodedChunk> decoded_;
    std::uint64_t uses_ = 0;
    // Chunks decoded once (their lost records counted), and the positions of the lost records.
    std::vector<bool> counted_;
    std::unordered_set<std::uint64_t> lostAt_;
    std::uint64_t lost_ = 0;
  };
  // The classic record of record index, read through cursor over the bytes the image was
  // loaded from, by a reader going on forwards (to higher indexes) or backwards; record stays
  // valid until the cursor's next fetch.
  Cursor::Fetch fetch(std::size_t index, bool forwards, Cursor &cursor,
                      std::span<const std::uint8_t> &record) const;
  // A cursor over the bytes in memory that load(bytes) was given and the image keeps.
  Cursor memoryCursor() const;

  // Chunks that could not be read at all (not counting space never written).
  std::size_t skippedChunks() const { return skippedChunks_; }
  // Records lost to damage found when loading: records not whole, those of unreadable chunks,
  // and, in a file refused because none of its records decodes, those records. A reader adds
  // its cursor's lostRecords().
  std::uint64_t skippedRecords() const { return skippedRecords_; }

  // Classic records of this many bytes at most are kept decoded per cursor (always the chunk in
  // use), and of this many chunks at most.
  static constexpr std::size_t maxDecodedBytes = std::size_t{16} << 20;
  static constexpr std::size_t maxDecodedChunks = 64;

private:
  struct Entry {
    std::uint64_t position; // of the record in the file
    std::uint64_t number;
    std::uint32_t place; // among the framed records of its chunk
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
  // Calls each(offset, header) for every record of the open chunk framed whole, in file order;
  // counts what the damaged stretches between them lost into lost (when given).
  template <typename Each>
  static void frame(const EvtxChunk &chunk, EvtxChunk::Check check, std::uint64_t *lost,
                    Each &&each);
  // Lists the records of the chunk opened in chunk, counting what it loses.
  void readChunk(std::uint64_t c, EvtxChunk::Check check, EvtxChunk &chunk, EvtxEventMapper &mapper,
                 ChunkIds &ids, bool &decoded);
  // Counts the records of the unreadable chunks from their readable neighbours.
  void countUnreadable(const std::vector<ChunkIds> &chunks,
                       const std::vector<std::uint64_t> &unreadable);
  // Takes a decoded chunk into cursor's kept chunks, counting its lost records if they were
  // not counted yet, and puts aside the chunks used longest ago past the bytes allowed.
  static void keep(Cursor &cursor, std::size_t slot);
  // A slot of cursor's kept chunks for another one: a new one while there are few, else the
  // one used longest ago.
  static std::size_t freeSlot(Cursor &cursor);

  std::vector<Entry> entries_;
  std::uint64_t chunkCount_ = 0;
  std::size_t skippedChunks_ = 0;
  std::uint64_t skippedRecords_ = 0;

  // The bytes in memory that load(bytes) was given.
  std::shared_ptr<const std::vector<std::uint8_t>> memory_;
};

} // namespace quillmark
