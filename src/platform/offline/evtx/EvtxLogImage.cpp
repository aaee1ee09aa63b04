// Loading an .evtx file a chunk at a time: records located, damage counted, order by identifier.
#include "platform/offline/evtx/EvtxLogImage.h"

#include "platform/ErrorCodes.h"
#include "platform/offline/evtx/EvtxLayout.h"

#include <algorithm>
#include <cstring>

namespace quillmark {

namespace {

// The most records a chunk can hold: a gap in identifiers wider than this is no count of lost
// records.
constexpr std::uint64_t maxChunkRecords =
    (EvtxChunk::size - EvtxChunk::headerSize) / EvtxChunk::minRecordSize;

// The records missing between identifier from and identifier to (the next one found), when
// that is a plausible count.
std::optional<std::uint64_t> gapBetween(std::uint64_t from, std::uint64_t to,
                                        std::uint64_t most = maxChunkRecords) {
  if (to < from || to - from > most)
    return std::nullopt;
  return to - from;
}

} // namespace

bool EvtxLogImage::hasSignature(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= evtxfile::signatureSize &&
         std::memcmp(bytes.data() + evtxfile::signature, "ElfFile", evtxfile::signatureSize) == 0;
}

std::span<const std::uint8_t> EvtxLogImage::chunkBytes(ByteWindow &bytes, std::uint64_t c) {
  const std::uint64_t begin = fileHeaderSize + c * EvtxChunk::size;
  if (begin >= bytes.size())
    return {};
  const auto size =
      static_cast<std::size_t>(std::min<std::uint64_t>(EvtxChunk::size, bytes.size() - begin));
  const std::uint8_t *p = bytes.bytesAt(begin, size);
  return p != nullptr ? std::span<const std::uint8_t>(p, size) : std::span<const std::uint8_t>();
}

std::uint32_t EvtxLogImage::load(std::vector<std::uint8_t> bytes) {
  auto memory = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  ByteWindow window(std::span<const std::uint8_t>(*memory), memory);
  const std::uint32_t code = load(window);
  const std::lock_guard lock(mutex_);
  if (code == kErrorSuccess) {
    memory_ = std::move(memory);
    memoryCursor_.emplace(std::move(window));
  }
  return code;
}

std::uint32_t EvtxLogImage::load(ByteWindow &bytes, const CancelCheck &cancelled) {
  {
    const std::lock_guard lock(mutex_);
    memoryCursor_.reset();
    memory_.reset();
  }
  entries_.clear();
  skippedChunks_ = 0;
  skippedRecords_ = 0;
  std::uint8_t head[8] = {};
  if (bytes.size() < fileHeaderSize || !bytes.peek(0, head) || !hasSignature(head))
    return kErrorEventLogFileCorrupt;

  // Every chunk the file holds, not the header's count: a dirty header may lag behind.
  const std::uint64_t chunks =
      (bytes.size() - fileHeaderSize + EvtxChunk::size - 1) / EvtxChunk::size;
  std::vector<ChunkIds> ids;
  std::vector<std::uint64_t> unreadable;
  EvtxChunk chunk;
  EvtxEventMapper mapper;
  for (std::uint64_t c = 0; c < chunks; ++c) {
    if (cancelled && cancelled()) {
      entries_.clear();
      entries_.shrink_to_fit();
      return kErrorCancelled;
    }
    // Space never written (all zero where the signature goes) is not damage, and is passed
    // over without reading the rest of it: a large file grown in advance costs little.
    const std::uint64_t begin = fileHeaderSize + c * EvtxChunk::size;
    std::uint8_t start[8] = {};
    const auto startSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(8, bytes.size() - begin));
    if (!bytes.peek(begin, std::span(start, startSize)))
      return kErrorEventLogFileCorrupt;
    if (std::all_of(start, start + startSize, [](std::uint8_t b) { return b == 0; })) {
      ids.push_back({});
      continue;
    }
    const auto span = chunkBytes(bytes, c);
    if (span.empty())
      return kErrorEventLogFileCorrupt;
    const EvtxChunk::Check check = chunk.open(span);
    ChunkIds chunkIds;
    if (check == EvtxChunk::Check::BadSignature) {
      ++skippedChunks_;
      // A chunk whose signature alone is spoiled still says what it held.
      if (span.size() >= EvtxChunk::headerSize && chunk.firstRecordId() <= chunk.lastRecordId() &&
          chunk.lastRecordId() - chunk.firstRecordId() < maxChunkRecords)
        skippedRecords_ += chunk.lastRecordId() - chunk.firstRecordId() + 1;
      else
        unreadable.push_back(c);
    } else {
      readChunk(c, check, chunk, mapper, chunkIds);
    }
    ids.push_back(chunkIds);
  }
  countUnreadable(ids, unreadable);
  // A file that has chunks or records, none of which can be read, is damaged, not empty.
  if (entries_.empty() && skippedChunks_ + skippedRecords_ > 0)
    return kErrorEventLogFileCorrupt;
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Entry &a, const Entry &b) { return a.number < b.number; });
  entries_.shrink_to_fit();
  return kErrorSuccess;
}

void EvtxLogImage::readChunk(std::uint64_t c, EvtxChunk::Check check, EvtxChunk &chunk,
                             EvtxEventMapper &mapper, ChunkIds &ids) {
  // The identifier the next record should carry, once known: what a damaged stretch lost is
  // the gap up to the identifier of the record found after it.
  std::optional<std::uint64_t> expected;
  if (chunk.firstRecordId() <= chunk.lastRecordId() &&
      chunk.lastRecordId() - chunk.firstRecordId() < maxChunkRecords)
    expected = chunk.firstRecordId();
  bool stretch = false;
  std::uint32_t stretchStart = 0;
  std::size_t work = 0;
  const std::uint32_t end = chunk.freeSpaceOffset();
  std::uint32_t offset = EvtxChunk::headerSize;
  EvtxChunk::RecordHeader header;
  while (offset < end) {
    if (!chunk.recordAt(offset, header)) {
      if (!stretch)
        stretchStart = offset;
      stretch = true;
      offset = chunk.nextRecordAfter(offset);
      continue;
    }
    if (stretch) {
      const auto gap = expected ? gapBetween(*expected, header.identifier) : std::nullopt;
      skippedRecords_ += gap ? *gap : 1;
      stretch = false;
    }
    if (!ids.readable || header.identifier < ids.first)
      ids.first = header.identifier;
    if (!ids.readable || header.identifier > ids.last)
      ids.last = header.identifier;
    ids.readable = true;
    expected = header.identifier + 1;
    // Past the chunk's work the records are left out undecoded.
    std::uint32_t length = 0;
    if (work <= maxChunkWork) {
      length = chunk.decode(offset, mapper) ? mapper.length() : 0;
      work += chunk.lastWork();
    }
    if (length == 0 || work > maxChunkWork) {
      ++skippedRecords_;
    } else {
      const std::uint64_t position = fileHeaderSize + c * EvtxChunk::size + offset;
      entries_.push_back({position, mapper.recordNumber(), length});
    }
    offset += header.size;
  }
  // A stretch that runs to the end of the records, or a chunk cut short, lost the records up
  // to the last one its header names; without a usable header, a stretch of anything but
  // unused space lost at least one.
  if (stretch || check == EvtxChunk::Check::BadOffsets) {
    const bool usable = chunk.firstRecordId() <= chunk.lastRecordId() &&
                        chunk.lastRecordId() - chunk.firstRecordId() < maxChunkRecords;
    const auto gap =
        usable && expected ? gapBetween(*expected, chunk.lastRecordId() + 1) : std::nullopt;
    if (gap)
      skippedRecords_ += *gap;
    else if (stretch && !chunk.unusedFrom(stretchStart))
      ++skippedRecords_;
  }
  if (!ids.readable && chunk.firstRecordId() <= chunk.lastRecordId()) {
    ids.first = chunk.firstRecordId();
    ids.last = chunk.lastRecordId();
  }
}

void EvtxLogImage::countUnreadable(const std::vector<ChunkIds> &chunks,
                                   const std::vector<std::uint64_t> &unreadable) {
  // Each run of unreadable chunks lost the records between its readable neighbours, when
  // their identifiers leave a plausible gap (not so across the wrap of a circular log); else
  // one record a chunk.
  for (std::size_t i = 0; i < unreadable.size();) {
    std::size_t j = i + 1;
    while (j < unreadable.size() && unreadable[j] == unreadable[j - 1] + 1)
      ++j;
    const std::uint64_t first = unreadable[i], last = unreadable[j - 1], run = j - i;
    std::optional<std::uint64_t> gap;
    if (first > 0 && last + 1 < chunks.size() && chunks[first - 1].readable &&
        chunks[last + 1].readable)
      gap = gapBetween(chunks[first - 1].last + 1, chunks[last + 1].first, run * maxChunkRecords);
    skippedRecords_ += gap && *gap > 0 ? *gap : run;
    i = j;
  }
}

bool EvtxLogImage::copyRecord(std::size_t index, Cursor &cursor, std::uint8_t *out) const {
  const Entry &entry = entries_[index];
  const std::uint64_t c = (entry.position - fileHeaderSize) / EvtxChunk::size;
  if (c != cursor.chunkIndex_) {
    cursor.chunkIndex_ = ~std::uint64_t{0};
    const auto span = chunkBytes(cursor.bytes_, c);
    if (span.empty())
      return false;
    cursor.chunk_.open(span);
    cursor.chunkIndex_ = c;
  }
  const auto offset =
      static_cast<std::uint32_t>(entry.position - fileHeaderSize - c * EvtxChunk::size);
  // The record decoded when the file was loaded decodes the same way again, unless the file
  // changed since.
  cursor.record_.clear();
  if (!cursor.chunk_.decode(offset, cursor.mapper_) || !cursor.mapper_.finish(cursor.record_) ||
      cursor.record_.size() != entry.length)
    return false;
  std::memcpy(out, cursor.record_.data(), entry.length);
  return true;
}

void EvtxLogImage::copyRecord(std::size_t index, std::uint8_t *out) const {
  const std::lock_guard lock(mutex_);
  if (!memoryCursor_ || !copyRecord(index, *memoryCursor_, out))
    std::memset(out, 0, entries_[index].length);
}

} // namespace quillmark
