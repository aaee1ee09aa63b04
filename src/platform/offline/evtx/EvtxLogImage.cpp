// Loading an .evtx file: chunks checked, records decoded and ordered by record number.
#include "platform/offline/evtx/EvtxLogImage.h"

#include "platform/ErrorCodes.h"
#include "platform/offline/evtx/EvtxLayout.h"

#include <algorithm>
#include <cstring>

namespace quillmark {

bool EvtxLogImage::hasSignature(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= evtxfile::signatureSize &&
         std::memcmp(bytes.data() + evtxfile::signature, "ElfFile", evtxfile::signatureSize) == 0;
}

std::span<const std::uint8_t> EvtxLogImage::chunkBytes(std::uint64_t chunk) const {
  const std::uint64_t begin = fileHeaderSize + chunk * EvtxChunk::size;
  if (begin >= bytes_.size())
    return {};
  const std::uint64_t size = std::min<std::uint64_t>(EvtxChunk::size, bytes_.size() - begin);
  return std::span<const std::uint8_t>(bytes_).subspan(static_cast<std::size_t>(begin),
                                                       static_cast<std::size_t>(size));
}

std::uint32_t EvtxLogImage::load(std::vector<std::uint8_t> bytes) {
  entries_.clear();
  skippedChunks_ = skippedRecords_ = 0;
  chunkIndex_ = ~std::uint64_t{0};
  if (!hasSignature(bytes) || bytes.size() < fileHeaderSize)
    return kErrorEventLogFileCorrupt;
  bytes_ = std::move(bytes);

  // Every chunk the file holds, not the header's count: a dirty header may lag behind.
  const std::uint64_t chunks =
      (bytes_.size() - fileHeaderSize + EvtxChunk::size - 1) / EvtxChunk::size;
  EvtxChunk chunk;
  EvtxEventMapper mapper;
  for (std::uint64_t c = 0; c < chunks; ++c) {
    const auto span = chunkBytes(c);
    const EvtxChunk::Check check = chunk.open(span);
    if (check != EvtxChunk::Check::Good) {
      // Space never written (all zero) is not damage.
      const auto start = span.first(std::min<std::size_t>(8, span.size()));
      const bool unused =
          std::all_of(start.begin(), start.end(), [](std::uint8_t b) { return b == 0; });
      if (!unused)
        ++skippedChunks_;
      continue;
    }
    EvtxChunk::RecordHeader header;
    for (std::uint32_t offset = EvtxChunk::headerSize; chunk.recordAt(offset, header);
         offset += header.size) {
      const std::uint32_t length = chunk.decode(offset, mapper) ? mapper.length() : 0;
      if (length == 0) {
        ++skippedRecords_;
        continue;
      }
      const std::uint64_t position = fileHeaderSize + c * EvtxChunk::size + offset;
      entries_.push_back({position, static_cast<std::uint32_t>(mapper.recordNumber()), length});
    }
  }
  // A file that has chunks or records, none of which can be read, is damaged, not empty.
  if (entries_.empty() && skippedChunks_ + skippedRecords_ > 0)
    return kErrorEventLogFileCorrupt;
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Entry &a, const Entry &b) { return a.number < b.number; });
  entries_.shrink_to_fit();
  return kErrorSuccess;
}

void EvtxLogImage::copyRecord(std::size_t index, std::uint8_t *out) const {
  const Entry &entry = entries_[index];
  const std::lock_guard lock(mutex_);
  const std::uint64_t c = (entry.position - fileHeaderSize) / EvtxChunk::size;
  if (c != chunkIndex_) {
    chunk_.open(chunkBytes(c));
    chunkIndex_ = c;
  }
  const auto offset =
      static_cast<std::uint32_t>(entry.position - fileHeaderSize - c * EvtxChunk::size);
  // The record decoded when the file was loaded decodes the same way again.
  record_.clear();
  if (chunk_.decode(offset, mapper_))
    mapper_.finish(record_);
  std::memset(out, 0, entry.length);
  std::memcpy(out, record_.data(), std::min<std::size_t>(record_.size(), entry.length));
}

} // namespace quillmark
