// A classic .evt log file held in memory.
#include "platform/offline/EvtLogImage.h"

#include "platform/ErrorCodes.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace quillmark {

namespace {
std::uint32_t le32(const std::uint8_t *p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
} // namespace

// Maps an offset at or after the header into the circular record area.
std::uint32_t EvtLogImage::wrap(std::uint64_t offset) const {
  offset -= headerSize;
  if (offset >= areaSize_)
    offset %= areaSize_;
  return static_cast<std::uint32_t>(headerSize + offset);
}

std::uint32_t EvtLogImage::u32(std::uint64_t offset) const {
  const std::uint32_t at = wrap(offset);
  if (at + 4 <= bytes_.size())
    return le32(bytes_.data() + at);
  std::uint8_t b[4];
  for (int i = 0; i < 4; ++i)
    b[i] = bytes_[wrap(offset + i)];
  return le32(b);
}

bool EvtLogImage::isEofRecord(std::uint32_t offset) const {
  if (u32(offset) != eofRecordSize || u32(offset + 4) != 0x11111111 ||
      u32(offset + 8) != 0x22222222 || u32(offset + 12) != 0x33333333 ||
      u32(offset + 16) != 0x44444444 || u32(offset + 36) != eofRecordSize)
    return false;
  const std::uint32_t begin = u32(offset + 20);
  return begin >= headerSize && begin < bytes_.size();
}

// The header's EndOffset first; when it holds no end-of-file record (a dirty log's header is
// stale), every 4-byte step after it around the whole area.
bool EvtLogImage::findEofRecord(std::uint32_t &offset) const {
  std::uint32_t start = le32(bytes_.data() + 0x14);
  if (start < headerSize || start >= bytes_.size())
    start = headerSize;
  const std::uint64_t steps = areaSize_ / 4 + 1;
  for (std::uint64_t i = 0; i < steps; ++i) {
    const std::uint32_t candidate = wrap(start + 4 * i);
    if (isEofRecord(candidate)) {
      offset = candidate;
      return true;
    }
  }
  return false;
}

std::uint32_t EvtLogImage::load(std::vector<std::uint8_t> bytes) {
  bytes_ = std::move(bytes);
  starts_.clear();
  lengths_.clear();
  skipped_ = 0;
  if (bytes_.size() < headerSize + eofRecordSize ||
      bytes_.size() > std::numeric_limits<std::uint32_t>::max())
    return kErrorEventLogFileCorrupt;
  const std::uint8_t *h = bytes_.data();
  if (le32(h) != headerSize || le32(h + 4) != signature || le32(h + 0x2C) != headerSize)
    return kErrorEventLogFileCorrupt;
  areaSize_ = static_cast<std::uint32_t>(bytes_.size()) - headerSize;
  flags_ = le32(h + 0x24);

  std::uint32_t eof = 0;
  if (!findEofRecord(eof))
    return kErrorEventLogFileCorrupt;
  begin_ = u32(eof + 20);
  end_ = eof;
  currentNumber_ = u32(eof + 28);
  oldestNumber_ = u32(eof + 32);

  // Walk the live area from the oldest record to the end-of-file record. A position that does
  // not hold a valid record (signature, Length a multiple of 4 within the live area, trailing
  // copy of Length) is skipped in 4-byte steps until a valid record is met again: a damaged
  // record costs only itself, and every step moves forward, so the walk always ends.
  const std::uint64_t live = (static_cast<std::uint64_t>(end_) + areaSize_ - begin_) % areaSize_;
  std::uint64_t pos = 0;
  while (pos + minRecordSize <= live) {
    const std::uint32_t at = wrap(begin_ + pos);
    const std::uint32_t length = u32(at);
    const bool valid = length >= minRecordSize && length % 4 == 0 && length <= live - pos &&
                       u32(at + 4) == signature && u32(at + length - 4) == length;
    if (valid) {
      starts_.push_back(at);
      lengths_.push_back(length);
      pos += length;
    } else {
      pos += 4;
      skipped_ += 4;
    }
  }
  skipped_ += live - pos;
  return 0;
}

std::uint32_t EvtLogImage::recordNumber(std::size_t index) const {
  return u32(starts_[index] + 8);
}

void EvtLogImage::copyRecord(std::size_t index, std::uint8_t *out) const {
  const std::uint32_t at = starts_[index];
  const std::uint32_t length = lengths_[index];
  const std::uint32_t first =
      std::min<std::uint32_t>(length, static_cast<std::uint32_t>(bytes_.size()) - at);
  std::memcpy(out, bytes_.data() + at, first);
  if (first < length)
    std::memcpy(out + first, bytes_.data() + headerSize, length - first);
}

} // namespace quillmark
