// One 64 KiB chunk of an EVTX file: its header checked, its event records located, and each
// record's binary XML decoded through the chunk's templates (compiled once, on first use).
#pragma once

#include "platform/offline/evtx/BinXmlCompiler.h"
#include "platform/offline/evtx/EvtxEventMapper.h"
#include "platform/offline/evtx/EvtxTemplateCache.h"

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace quillmark {

class EvtxChunk {
public:
  static constexpr std::uint32_t size = 0x10000;
  static constexpr std::uint32_t headerSize = 0x200;
  static constexpr std::uint32_t recordHeaderSize = 24;
  // Record header (24) and the trailing copy of the size (4).
  static constexpr std::uint32_t minRecordSize = 28;

  // What the header check found. Only a chunk without its signature is unreadable: with a
  // wrong header checksum, or a free-space offset outside the bytes, the records are still
  // looked for (each is checked on its own), up to the end of the bytes in the second case.
  enum class Check { Good, BadSignature, BadOffsets, BadHeaderChecksum };

  // Takes the chunk's bytes (a truncated last chunk may be shorter than size) and checks its
  // header: signature, free-space offset inside the chunk, and the header checksum, where zero
  // means the file was written without checksums. The record area's checksum is not held
  // against the chunk: a log closed uncleanly leaves it stale while its records are whole.
  Check open(std::span<const std::uint8_t> bytes);

  // Where the record area ends (where the records are looked for).
  std::uint32_t freeSpaceOffset() const { return free_; }
  // The record identifiers the header says the chunk holds, first and last (untrusted).
  std::uint64_t firstRecordId() const;
  std::uint64_t lastRecordId() const;

  struct RecordHeader {
    std::uint32_t size = 0;
    std::uint64_t identifier = 0;
    std::uint64_t written = 0;
  };
  // The framing of the record at offset: signature, size within the record area, trailing copy
  // of the size. False when it is not a whole record.
  bool recordAt(std::uint32_t offset, RecordHeader &header) const;
  // The offset of the next whole record after offset (found by its signature and framing), or
  // freeSpaceOffset() when there is none.
  std::uint32_t nextRecordAfter(std::uint32_t offset) const;
  // True when the record area from offset on holds only zero bytes (space never written).
  bool unusedFrom(std::uint32_t offset) const;

  // Decodes the record at offset (already framed by recordAt) into mapper. False when its
  // binary XML cannot be decoded, describes no event, or asks for more work than one record
  // may take.
  bool decode(std::uint32_t offset, EvtxEventMapper &mapper);
  // The work the last decode took: operations replayed and value bytes handed to the mapper.
  std::size_t lastWork() const { return work_; }

  // Work one record may take at most: bounds what a record of nested substitutions or long
  // literal texts can ask for, far above what real records need.
  static constexpr std::size_t maxRecordWork = std::size_t{1} << 21;

private:
  struct Template {
    bool valid = false;
    EvtxTemplateCache::Ops ops;
  };

  const Template &templateAt(std::uint32_t offset);
  bool fragment(std::uint32_t pos, std::uint32_t end, EvtxEventMapper &mapper, std::size_t nesting);
  bool replay(const std::vector<BinXmlOp> &ops, std::span<const EvtxValue> values,
              EvtxEventMapper &mapper, std::size_t nesting);

  static constexpr std::size_t maxNesting = 8;
  // Operations replayed for one record at most.
  static constexpr std::size_t maxOperations = 1u << 16;
  // Template bytes compiled per chunk at most: records naming ever new definition offsets
  // cannot make the work or the cache grow past a constant.
  static constexpr std::size_t maxTemplateBytes = 1u << 18;

  std::span<const std::uint8_t> bytes_;
  std::uint32_t free_ = 0;
  std::unordered_map<std::uint32_t, Template> templates_;
  // Per nesting level: the values of a template instance, the operations of a plain fragment.
  std::vector<EvtxValue> values_[maxNesting];
  std::vector<BinXmlOp> plain_[maxNesting];
  std::size_t operations_ = 0;
  std::size_t work_ = 0;
  std::size_t templateBytes_ = 0;
  // Kept from chunk to chunk: a definition compiled once serves every chunk that holds it.
  EvtxTemplateCache compiled_;
};

} // namespace quillmark
