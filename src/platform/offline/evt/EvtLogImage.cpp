// A classic .evt log file's live records located, in order, oldest first.
#include "platform/offline/evt/EvtLogImage.h"

#include "platform/ErrorCodes.h"
#include "platform/LittleEndian.h"
#include "platform/offline/evt/EvtLayout.h"

#include <algorithm>
#include <cstring>

namespace quillmark {

bool EvtLogImage::validHeader(std::span<const std::uint8_t> header) {
  return header.size() >= headerSize && le::u32(header, evtheader::headerSize) == headerSize &&
         le::u32(header, evtheader::signature) == signature &&
         le::u32(header, evtheader::endHeaderSize) == headerSize;
}

// Maps an offset at or after the header into the circular record area.
std::uint64_t EvtLogImage::wrap(std::uint64_t offset) const {
  offset -= headerSize;
  if (offset >= areaSize_)
    offset %= areaSize_;
  return headerSize + offset;
}

std::uint32_t EvtLogImage::u32(std::uint64_t offset, bool distant) {
  if (failed_)
    return 0;
  std::uint8_t b[4];
  const std::uint64_t at = wrap(offset);
  if (at + 4 <= size_) {
    if (!distant) {
      if (const std::uint8_t *p = bytes_->bytesAt(at, 4))
        return le::u32(p);
    } else if (bytes_->peek(at, b)) {
      return le::u32(b);
    }
    failed_ = true;
    return 0;
  }
  // A word split across the end of the file.
  for (std::uint64_t i = 0; i < 4; ++i)
    if (!bytes_->peek(wrap(offset + i), std::span(b + i, 1))) {
      failed_ = true;
      return 0;
    }
  return le::u32(b);
}

bool EvtLogImage::isEofRecord(std::uint64_t offset) {
  if (u32(offset + evteof::recordSize) != eofRecordSize ||
      u32(offset + evteof::marker1) != 0x11111111 || u32(offset + evteof::marker2) != 0x22222222 ||
      u32(offset + evteof::marker3) != 0x33333333 || u32(offset + evteof::marker4) != 0x44444444 ||
      u32(offset + evteof::recordSizeEnd) != eofRecordSize)
    return false;
  const std::uint32_t begin = u32(offset + evteof::beginRecord);
  return begin >= headerSize && begin < size_;
}

// The header's EndOffset first; when it holds no end-of-file record (a dirty log's header is
// stale), every 4-byte step after it around the whole area. Records sit at multiples of 4 from
// the header, so an EndOffset off that grid is garbage and the steps start at the header.
bool EvtLogImage::findEofRecord(std::uint64_t endOffset, std::uint64_t &offset) {
  std::uint64_t start = endOffset;
  if (start < headerSize || start >= size_ || (start - headerSize) % 4 != 0)
    start = headerSize;
  const std::uint64_t steps = areaSize_ / 4 + 1;
  for (std::uint64_t i = 0; i < steps && !failed_; ++i) {
    const std::uint64_t candidate = wrap(start + 4 * i);
    if (isEofRecord(candidate)) {
      offset = candidate;
      return true;
    }
  }
  return false;
}

// The trailing Length may lie far ahead: it is looked at without moving the window, which stays
// where the walk goes on when the record turns out to be damaged.
std::uint32_t EvtLogImage::validRecordAt(std::uint64_t at, std::uint64_t room) {
  const std::uint32_t length = u32(at);
  if (length < minRecordSize || length % 4 != 0 || length > maxRecordSize || length > room ||
      u32(at + 4) != signature || u32(at + length - 4, true) != length)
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
  while (pos + minRecordSize <= size && !failed_) {
    const std::uint64_t at = wrap(start + pos);
    if (const std::uint32_t length = validRecordAt(at, size - pos); length != 0) {
      records_.push_back({static_cast<std::uint32_t>(at), length, u32(at + 8)});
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
std::uint32_t EvtLogImage::scan(std::uint64_t startOffset) {
  scanned_ = true;
  std::uint64_t start = startOffset;
  if (start < headerSize || start >= size_ || (start - headerSize) % 4 != 0)
    start = headerSize;
  // The circle starts at a valid record, so that no record runs across its end.
  for (std::uint64_t i = 0; i < areaSize_ / 4 && !failed_; ++i)
    if (validRecordAt(wrap(start + 4 * i), areaSize_) != 0) {
      start = wrap(start + 4 * i);
      break;
    }
  walk(start, areaSize_);
  if (records_.empty() || failed_)
    return kErrorEventLogFileCorrupt;
  const auto oldest =
      std::min_element(records_.begin(), records_.end(),
                       [](const Record &a, const Record &b) { return a.number < b.number; });
  std::rotate(records_.begin(), oldest, records_.end());
  begin_ = records_.front().start;
  end_ = static_cast<std::uint32_t>(
      wrap(std::uint64_t{records_.back().start} + records_.back().length));
  oldestNumber_ = records_.front().number;
  currentNumber_ = records_.back().number + 1;
  return 0;
}

std::uint32_t EvtLogImage::load(std::vector<std::uint8_t> bytes) {
  auto owned = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  const std::span<const std::uint8_t> view(*owned);
  return load(view, std::move(owned));
}

std::uint32_t EvtLogImage::load(std::span<const std::uint8_t> bytes,
                                std::shared_ptr<const void> owner) {
  ByteWindow window(bytes);
  const std::uint32_t result = load(window);
  owner_ = std::move(owner);
  memory_ = bytes;
  return result;
}

std::uint32_t EvtLogImage::load(ByteWindow &bytes) {
  owner_.reset();
  memory_ = {};
  bytes_ = &bytes;
  failed_ = false;
  const std::uint32_t result = locate();
  bytes_ = nullptr;
  // A file that cannot be read to the end is refused whole, as one that cannot be read at all.
  if (result != 0 || failed_) {
    records_.clear();
    return kErrorEventLogFileCorrupt;
  }
  records_.shrink_to_fit();
  return 0;
}

std::uint32_t EvtLogImage::locate() {
  records_.clear();
  skipped_ = 0;
  damaged_ = 0;
  scanned_ = false;
  flags_ = 0;
  begin_ = end_ = currentNumber_ = oldestNumber_ = 0;
  size_ = bytes_->size();
  std::uint8_t header[headerSize];
  if (size_ < headerSize + eofRecordSize || size_ > maxFileSize || !bytes_->copy(0, header) ||
      !validHeader(header))
    return kErrorEventLogFileCorrupt;
  areaSize_ = size_ - headerSize;
  flags_ = le::u32(header + evtheader::flags);
  const std::uint32_t startOffset = le::u32(header + evtheader::startOffset);
  const std::uint32_t endOffset = le::u32(header + evtheader::endOffset);

  std::uint64_t eof = 0;
  if (!findEofRecord(endOffset, eof))
    return failed_ ? kErrorEventLogFileCorrupt : scan(startOffset);
  begin_ = u32(eof + evteof::beginRecord);
  end_ = static_cast<std::uint32_t>(eof);
  currentNumber_ = u32(eof + evteof::currentRecordNumber);
  oldestNumber_ = u32(eof + evteof::oldestRecordNumber);
  walk(begin_, (eof + areaSize_ - begin_) % areaSize_);
  return 0;
}

bool EvtLogImage::copyRecord(std::size_t index, ByteWindow &bytes, std::uint8_t *out) const {
  const Record &record = records_[index];
  const std::uint64_t at = record.start;
  const std::uint64_t length = record.length;
  if (bytes.size() != size_)
    return false;
  const std::uint64_t first = std::min<std::uint64_t>(length, size_ - at);
  if (!bytes.copy(at, std::span(out, static_cast<std::size_t>(first))) ||
      !bytes.copy(headerSize, std::span(out + first, static_cast<std::size_t>(length - first))))
    return false;
  // The bytes read must still be the record located when the image was loaded.
  return le::u32(out) == record.length && le::u32(out + 4) == signature &&
         le::u32(out + 8) == record.number && le::u32(out + length - 4) == record.length;
}

void EvtLogImage::copyRecord(std::size_t index, std::uint8_t *out) const {
  ByteWindow memory(memory_);
  copyRecord(index, memory, out);
}

std::uint64_t EvtLogImage::lostRecords() const {
  if (damaged_ == 0)
    return 0;
  std::vector<std::uint32_t> numbers;
  numbers.reserve(records_.size());
  for (const Record &record : records_)
    numbers.push_back(record.number);
  std::sort(numbers.begin(), numbers.end());
  std::uint64_t missing = 0;
  for (std::size_t i = 1; i < numbers.size(); ++i)
    if (numbers[i] > numbers[i - 1] + 1u)
      missing += numbers[i] - numbers[i - 1] - 1u;
  if (!scanned_) {
    if (numbers.empty()) {
      if (currentNumber_ > oldestNumber_)
        missing += currentNumber_ - oldestNumber_;
    } else {
      if (oldestNumber_ != 0 && oldestNumber_ < numbers.front())
        missing += numbers.front() - oldestNumber_;
      if (currentNumber_ > numbers.back() + 1u)
        missing += currentNumber_ - numbers.back() - 1u;
    }
  }
  return std::max(missing, damaged_);
}

} // namespace quillmark
