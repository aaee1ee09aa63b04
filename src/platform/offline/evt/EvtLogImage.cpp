// A classic .evt log file held in memory.
#include "platform/offline/evt/EvtLogImage.h"

#include "platform/ErrorCodes.h"
#include "platform/LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace quillmark {

bool EvtLogImage::validHeader(std::span<const std::uint8_t> header) {
  return header.size() >= headerSize && le::u32(header, 0) == headerSize &&
         le::u32(header, 4) == signature && le::u32(header, 0x2C) == headerSize;
}

// Maps an offset at or after the header into the circular record area.
std::uint64_t EvtLogImage::wrap(std::uint64_t offset) const {
  offset -= headerSize;
  if (offset >= areaSize_)
    offset %= areaSize_;
  return headerSize + offset;
}

std::uint32_t EvtLogImage::u32(std::uint64_t offset) const {
  const std::uint64_t at = wrap(offset);
  if (le::fits(bytes_.size(), at, 4))
    return le::u32(bytes_.data() + at);
  std::uint8_t b[4];
  for (std::uint64_t i = 0; i < 4; ++i)
    b[i] = bytes_[wrap(offset + i)];
  return le::u32(b);
}

bool EvtLogImage::isEofRecord(std::uint64_t offset) const {
  if (u32(offset) != eofRecordSize || u32(offset + 4) != 0x11111111 ||
      u32(offset + 8) != 0x22222222 || u32(offset + 12) != 0x33333333 ||
      u32(offset + 16) != 0x44444444 || u32(offset + 36) != eofRecordSize)
    return false;
  const std::uint32_t begin = u32(offset + 20);
  return begin >= headerSize && begin < bytes_.size();
}

// The header's EndOffset first; when it holds no end-of-file record (a dirty log's header is
// stale), every 4-byte step after it around the whole area. Records sit at multiples of 4 from
// the header, so an EndOffset off that grid is garbage and the steps start at the header.
bool EvtLogImage::findEofRecord(std::uint64_t &offset) const {
  std::uint64_t start = le::u32(bytes_.data() + 0x14);
  if (start < headerSize || start >= bytes_.size() || (start - headerSize) % 4 != 0)
    start = headerSize;
  const std::uint64_t steps = areaSize_ / 4 + 1;
  for (std::uint64_t i = 0; i < steps; ++i) {
    const std::uint64_t candidate = wrap(start + 4 * i);
    if (isEofRecord(candidate)) {
      offset = candidate;
      return true;
    }
  }
  return false;
}

std::uint32_t EvtLogImage::validRecordAt(std::uint64_t at, std::uint64_t room) const {
  const std::uint32_t length = u32(at);
  if (length < minRecordSize || length % 4 != 0 || length > maxRecordSize || length > room ||
      u32(at + 4) != signature || u32(at + length - 4) != length)
    return 0;
  return length;
}

// A position that does not hold a valid record (signature, Length a multiple of 4 within the
// stretch and below the largest record, trailing copy of Length) is skipped in 4-byte steps
// until a valid record is met again: a damaged record costs only itself, and every step moves
// forward, so the walk always ends.
void EvtLogImage::walk(std::uint64_t start, std::uint64_t size) {
  std::uint64_t pos = 0;
  bool skipping = false;
  while (pos + minRecordSize <= size) {
    const std::uint64_t at = wrap(start + pos);
    if (const std::uint32_t length = validRecordAt(at, size - pos); length != 0) {
      starts_.push_back(static_cast<std::uint32_t>(at));
      lengths_.push_back(length);
      pos += length;
      skipping = false;
    } else {
      if (!skipping)
        ++damaged_;
      skipping = true;
      pos += 4;
      skipped_ += 4;
    }
  }
  if (size > pos && !skipping)
    ++damaged_;
  skipped_ += size - pos;
}

// Without an end-of-file record the walk goes once around the whole area, from the first valid
// record at or after the header's StartOffset, and the records found are put in the order of
// their numbers, oldest first.
std::uint32_t EvtLogImage::scan() {
  scanned_ = true;
  std::uint64_t start = le::u32(bytes_.data() + 0x10);
  if (start < headerSize || start >= bytes_.size() || (start - headerSize) % 4 != 0)
    start = headerSize;
  // The circle starts at a valid record, so that no record runs across its end.
  for (std::uint64_t i = 0; i < areaSize_ / 4; ++i)
    if (validRecordAt(wrap(start + 4 * i), areaSize_) != 0) {
      start = wrap(start + 4 * i);
      break;
    }
  walk(start, areaSize_);
  if (starts_.empty())
    return kErrorEventLogFileCorrupt;
  std::size_t oldest = 0;
  for (std::size_t i = 1; i < starts_.size(); ++i)
    if (recordNumber(i) < recordNumber(oldest))
      oldest = i;
  std::rotate(starts_.begin(), starts_.begin() + static_cast<std::ptrdiff_t>(oldest),
              starts_.end());
  std::rotate(lengths_.begin(), lengths_.begin() + static_cast<std::ptrdiff_t>(oldest),
              lengths_.end());
  begin_ = starts_.front();
  end_ = static_cast<std::uint32_t>(wrap(std::uint64_t{starts_.back()} + lengths_.back()));
  oldestNumber_ = recordNumber(0);
  currentNumber_ = recordNumber(starts_.size() - 1) + 1;
  return 0;
}

std::uint32_t EvtLogImage::load(std::vector<std::uint8_t> bytes) {
  auto owned = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  const std::span<const std::uint8_t> view(*owned);
  return load(view, std::move(owned));
}

std::uint32_t EvtLogImage::load(std::span<const std::uint8_t> bytes,
                                std::shared_ptr<const void> owner) {
  owner_ = std::move(owner);
  bytes_ = bytes;
  starts_.clear();
  lengths_.clear();
  skipped_ = 0;
  damaged_ = 0;
  scanned_ = false;
  begin_ = end_ = currentNumber_ = oldestNumber_ = 0;
  if (bytes_.size() < headerSize + eofRecordSize || bytes_.size() > maxFileSize ||
      !validHeader(bytes_))
    return kErrorEventLogFileCorrupt;
  areaSize_ = bytes_.size() - headerSize;
  flags_ = le::u32(bytes_.data() + 0x24);

  std::uint64_t eof = 0;
  if (!findEofRecord(eof))
    return scan();
  begin_ = u32(eof + 20);
  end_ = static_cast<std::uint32_t>(eof);
  currentNumber_ = u32(eof + 28);
  oldestNumber_ = u32(eof + 32);
  walk(begin_, (eof + areaSize_ - begin_) % areaSize_);
  return 0;
}

std::uint32_t EvtLogImage::recordNumber(std::size_t index) const {
  return u32(std::uint64_t{starts_[index]} + 8);
}

void EvtLogImage::copyRecord(std::size_t index, std::uint8_t *out) const {
  const std::uint64_t at = starts_[index];
  const std::uint64_t length = lengths_[index];
  const std::uint64_t first = std::min<std::uint64_t>(length, bytes_.size() - at);
  std::memcpy(out, bytes_.data() + at, static_cast<std::size_t>(first));
  if (first < length)
    std::memcpy(out + first, bytes_.data() + headerSize, static_cast<std::size_t>(length - first));
}

} // namespace quillmark
