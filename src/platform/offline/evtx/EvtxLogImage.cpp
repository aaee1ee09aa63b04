// Loading an .evtx file a chunk at a time (records framed, damage counted, order by identifier)
// and decoding its records a chunk at a time for a reader.
#include "platform/offline/evtx/EvtxLogImage.h"

#include "platform/ErrorCodes.h"
#include "platform/offline/evtx/EvtxLayout.h"
#include "platform/offline/evtx/EvtxReadAhead.h"

#include <algorithm>
#include <cstring>
#include <optional>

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
  if (code == kErrorSuccess)
    memory_ = std::move(memory);
  return code;
}

EvtxLogImage::Cursor EvtxLogImage::memoryCursor() const {
  if (!memory_)
    return Cursor(ByteWindow(std::span<const std::uint8_t>()));
  auto memory = memory_;
  auto window = [memory] { return ByteWindow(std::span<const std::uint8_t>(*memory), memory); };
  return Cursor(window(), [window]() -> std::optional<ByteWindow> { return window(); });
}

EvtxLogImage::Cursor::Cursor(ByteWindow bytes, Reopen reopen)
    : decoder_(std::move(bytes)), reopen_(std::move(reopen)) {}
EvtxLogImage::Cursor::Cursor(Cursor &&) noexcept = default;
EvtxLogImage::Cursor &EvtxLogImage::Cursor::operator=(Cursor &&) noexcept = default;
EvtxLogImage::Cursor::~Cursor() = default;

std::uint32_t EvtxLogImage::load(ByteWindow &bytes, const CancelCheck &cancelled) {
  memory_.reset();
  entries_.clear();
  chunkCount_ = 0;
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
  // Whether a record of the file decoded yet: until one does, each record framed is decoded.
  bool decoded = false;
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
      readChunk(c, check, chunk, mapper, chunkIds, decoded);
    }
    ids.push_back(chunkIds);
  }
  chunkCount_ = chunks;
  countUnreadable(ids, unreadable);
  // A file that has chunks or records, none of which can be read, is damaged, not empty; all
  // its records were tried, and are lost.
  if (!decoded && entries_.size() + skippedChunks_ + skippedRecords_ > 0) {
    skippedRecords_ += entries_.size();
    entries_.clear();
    entries_.shrink_to_fit();
    return kErrorEventLogFileCorrupt;
  }
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Entry &a, const Entry &b) { return a.number < b.number; });
  entries_.shrink_to_fit();
  return kErrorSuccess;
}

template <typename Each>
void EvtxLogImage::frame(const EvtxChunk &chunk, EvtxChunk::Check check, std::uint64_t *lost,
                         Each &&each) {
  // The identifier the next record should carry, once known: what a damaged stretch lost is
  // the gap up to the identifier of the record found after it.
  std::optional<std::uint64_t> expected;
  const bool usable = chunk.firstRecordId() <= chunk.lastRecordId() &&
                      chunk.lastRecordId() - chunk.firstRecordId() < maxChunkRecords;
  if (usable)
    expected = chunk.firstRecordId();
  bool stretch = false;
  std::uint32_t stretchStart = 0;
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
      if (lost != nullptr)
        *lost += gap ? *gap : 1;
      stretch = false;
    }
    expected = header.identifier + 1;
    each(offset, header);
    offset += header.size;
  }
  if (lost == nullptr)
    return;
  // A stretch that runs to the end of the records, or a chunk cut short, lost the records up
  // to the last one its header names; without a usable header, a stretch of anything but
  // unused space lost at least one.
  if (stretch || check == EvtxChunk::Check::BadOffsets) {
    const auto gap =
        usable && expected ? gapBetween(*expected, chunk.lastRecordId() + 1) : std::nullopt;
    if (gap)
      *lost += *gap;
    else if (stretch && !chunk.unusedFrom(stretchStart))
      ++*lost;
  }
}

void EvtxLogImage::readChunk(std::uint64_t c, EvtxChunk::Check check, EvtxChunk &chunk,
                             EvtxEventMapper &mapper, ChunkIds &ids, bool &decoded) {
  std::uint32_t place = 0;
  std::size_t work = 0;
  frame(chunk, check, &skippedRecords_,
        [&](std::uint32_t offset, const EvtxChunk::RecordHeader &header) {
          if (!ids.readable || header.identifier < ids.first)
            ids.first = header.identifier;
          if (!ids.readable || header.identifier > ids.last)
            ids.last = header.identifier;
          ids.readable = true;
          // Until a record of the file decodes, the records are decoded as a reader will
          // decode them: in order, within the chunk's work.
          if (!decoded && work <= maxChunkWork) {
            const bool good = chunk.decode(offset, mapper) && mapper.length() != 0;
            work += chunk.lastWork();
            decoded = good && work <= maxChunkWork;
          }
          entries_.push_back(
              {fileHeaderSize + c * EvtxChunk::size + offset, header.identifier, place++});
        });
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

void EvtxLogImage::decodeChunk(std::uint64_t c, Decoder &decoder, DecodedChunk &out) const {
  out.chunk = c;
  out.readable = false;
  out.starts.clear();
  out.bytes.clear();
  out.lost.clear();
  decoder.open = noChunk;
  const auto span = chunkBytes(decoder.bytes, c);
  if (span.empty())
    return;
  const EvtxChunk::Check check = decoder.chunk.open(span);
  if (check == EvtxChunk::Check::BadSignature)
    return;
  decoder.open = c;
  out.readable = true;
  std::size_t work = 0;
  frame(decoder.chunk, check, nullptr, [&](std::uint32_t offset, const EvtxChunk::RecordHeader &) {
    // The records past the chunk's work are lost undecoded.
    // The classic record is laid out straight after the one before.
    out.starts.push_back(static_cast<std::uint32_t>(out.bytes.size()));
    bool good = false;
    if (work <= maxChunkWork) {
      good = decoder.chunk.decode(offset, decoder.mapper);
      work += decoder.chunk.lastWork();
      good = good && work <= maxChunkWork && decoder.mapper.append(out.bytes);
    }
    if (!good)
      out.lost.push_back(fileHeaderSize + c * EvtxChunk::size + offset);
  });
  out.starts.push_back(static_cast<std::uint32_t>(out.bytes.size()));
}

std::size_t EvtxLogImage::freeSlot(Cursor &cursor) {
  auto &kept = cursor.decoded_;
  if (kept.size() < maxDecodedChunks) {
    kept.emplace_back();
    return kept.size() - 1;
  }
  return static_cast<std::size_t>(
      std::min_element(kept.begin(), kept.end(),
                       [](const auto &a, const auto &b) { return a.used < b.used; }) -
      kept.begin());
}

void EvtxLogImage::keep(Cursor &cursor, std::size_t slot) {
  auto &kept = cursor.decoded_;
  DecodedChunk &chunk = kept[slot];
  chunk.used = ++cursor.uses_;
  if (!cursor.counted_[chunk.chunk]) {
    cursor.counted_[chunk.chunk] = true;
    cursor.lost_ += chunk.lost.size();
    cursor.lostAt_.insert(chunk.lost.begin(), chunk.lost.end());
  }
  // Within the bytes allowed, the chunks used longest ago go first (never this one).
  std::size_t total = 0;
  for (const auto &d : kept)
    total += d.bytes.size();
  while (total > maxDecodedBytes && kept.size() > 1) {
    auto oldest = kept.end();
    for (auto d = kept.begin(); d != kept.end(); ++d)
      if (d->chunk != chunk.chunk && (oldest == kept.end() || d->used < oldest->used))
        oldest = d;
    total -= oldest->bytes.size();
    kept.erase(oldest);
  }
}

EvtxLogImage::Cursor::Fetch EvtxLogImage::fetch(std::size_t index, bool forwards, Cursor &cursor,
                                                std::span<const std::uint8_t> &record) const {
  using Fetch = Cursor::Fetch;
  const Entry &entry = entries_[index];
  const std::uint64_t c = chunkOf(index);
  if (cursor.counted_.size() != chunkCount_)
    cursor.counted_.assign(chunkCount_, false);
  auto &kept = cursor.decoded_;
  auto found = std::find_if(kept.begin(), kept.end(), [&](const auto &d) { return d.chunk == c; });
  if (found == kept.end() && cursor.counted_[c]) {
    // A chunk decoded once and put aside since (a reader jumping between more chunks than are
    // kept): its record alone is decoded again, as it decoded then.
    if (cursor.lostAt_.contains(entry.position))
      return Fetch::Lost;
    Decoder &decoder = cursor.decoder_;
    if (c != decoder.open) {
      decoder.open = noChunk;
      const auto span = chunkBytes(decoder.bytes, c);
      if (span.empty() || decoder.chunk.open(span) == EvtxChunk::Check::BadSignature)
        return Fetch::Changed;
      decoder.open = c;
    }
    const auto offset =
        static_cast<std::uint32_t>(entry.position - fileHeaderSize - c * EvtxChunk::size);
    if (!decoder.chunk.decode(offset, decoder.mapper) || !decoder.mapper.finish(decoder.record))
      return Fetch::Changed;
    record = decoder.record;
    return Fetch::Record;
  }
  if (found == kept.end()) {
    // The thread reading ahead has it, unless the reader left the way it was decoding along:
    // then the chunk is decoded here, and the reading ahead starts again from it.
    const std::size_t slot = freeSlot(cursor);
    bool ahead = false;
    if (cursor.ahead_) {
      ahead = cursor.ahead_->forwards() == forwards &&
              cursor.ahead_->next(c, cursor.decoder_, kept[slot]) && kept[slot].chunk == c;
      if (!ahead)
        cursor.ahead_.reset();
    }
    if (!ahead) {
      decodeChunk(c, cursor.decoder_, kept[slot]);
      if (kept[slot].readable && cursor.reopen_)
        if (auto window = cursor.reopen_()) {
          std::vector<bool> skip = cursor.counted_;
          skip[c] = true;
          cursor.ahead_ = std::make_unique<EvtxReadAhead>(*this, std::move(*window), index,
                                                          forwards, std::move(skip));
        }
    }
    if (!kept[slot].readable) {
      kept[slot].chunk = noChunk;
      return Fetch::Changed;
    }
    keep(cursor, slot);
    found = std::find_if(kept.begin(), kept.end(), [&](const auto &d) { return d.chunk == c; });
  } else {
    found->used = ++cursor.uses_;
  }
  // The chunk framed as it did when the file was loaded, unless the file changed since.
  if (std::size_t{entry.place} + 1 >= found->starts.size())
    return Fetch::Changed;
  const std::uint32_t begin = found->starts[entry.place], end = found->starts[entry.place + 1];
  if (begin == end)
    return Fetch::Lost;
  record = std::span<const std::uint8_t>(found->bytes.data() + begin, end - begin);
  return Fetch::Record;
}

} // namespace quillmark
