// Writes classic .evt log files.
#include "EvtGenerator.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <stdexcept>

namespace quillmark {

namespace {

constexpr std::uint32_t kHeaderSize = 0x30;
constexpr std::uint32_t kEofSize = 0x28;
constexpr std::uint32_t kSignature = 0x654C664C;

void put32(std::vector<std::uint8_t> &b, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i)
    b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put16(std::vector<std::uint8_t> &b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void appendText(std::vector<std::uint8_t> &b, const std::u16string &text) {
  for (char16_t c : text) {
    b.push_back(static_cast<std::uint8_t>(c));
    b.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  b.push_back(0);
  b.push_back(0);
}

// The file as a circular record area after the header.
class Ring {
public:
  explicit Ring(std::uint32_t size) : bytes(size, 0), area(size - kHeaderSize) {}
  std::uint32_t wrap(std::uint64_t offset) const {
    return static_cast<std::uint32_t>(kHeaderSize + (offset - kHeaderSize) % area);
  }
  void write(std::uint32_t at, const std::vector<std::uint8_t> &data) {
    for (std::size_t i = 0; i < data.size(); ++i)
      bytes[wrap(at + i)] = data[i];
  }
  std::uint32_t u32(std::uint64_t at) const {
    std::uint32_t v = 0;
    for (unsigned i = 0; i < 4; ++i)
      v |= static_cast<std::uint32_t>(bytes[wrap(at + i)]) << (8 * i);
    return v;
  }
  std::vector<std::uint8_t> bytes;
  std::uint32_t area;
};

} // namespace

std::vector<std::uint8_t> encodeEventRecord(const GeneratedEvent &e, std::uint32_t number) {
  std::vector<std::uint8_t> b(56, 0);
  appendText(b, e.source);
  appendText(b, e.computer);
  std::uint32_t sidOffset = 0;
  if (!e.sid.empty()) {
    while (b.size() % 4 != 0)
      b.push_back(0);
    sidOffset = static_cast<std::uint32_t>(b.size());
    b.insert(b.end(), e.sid.begin(), e.sid.end());
  }
  const std::uint32_t stringOffset = static_cast<std::uint32_t>(b.size());
  for (const std::u16string &s : e.strings)
    appendText(b, s);
  const std::uint32_t dataOffset = static_cast<std::uint32_t>(b.size());
  b.insert(b.end(), e.data.begin(), e.data.end());
  while (b.size() % 4 != 0)
    b.push_back(0);
  b.resize(b.size() + 4);
  const std::uint32_t length = static_cast<std::uint32_t>(b.size());
  put32(b, 0, length);
  put32(b, 4, kSignature);
  put32(b, 8, number);
  put32(b, 12, e.timeGenerated);
  put32(b, 16, e.timeWritten != 0 ? e.timeWritten : e.timeGenerated);
  put32(b, 20, e.eventId);
  put16(b, 24, e.eventType);
  put16(b, 26, static_cast<std::uint16_t>(e.strings.size()));
  put16(b, 28, e.category);
  put16(b, 30, e.reservedFlags);
  put32(b, 32, e.closingRecordNumber);
  put32(b, 36, stringOffset);
  put32(b, 40, static_cast<std::uint32_t>(e.sid.size()));
  put32(b, 44, sidOffset);
  put32(b, 48, static_cast<std::uint32_t>(e.data.size()));
  put32(b, 52, dataOffset);
  put32(b, length - 4, length);
  return b;
}

GeneratedLog writeEvtLog(const std::vector<GeneratedEvent> &events, const LogLayout &layout) {
  std::vector<std::vector<std::uint8_t>> records;
  records.reserve(events.size());
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    records.push_back(
        encodeEventRecord(events[i], layout.firstRecordNumber + static_cast<std::uint32_t>(i)));
    total += records.back().size();
  }
  const std::uint64_t size =
      layout.fileSize != 0 ? layout.fileSize : kHeaderSize + total + kEofSize;
  if (size > 0xFFFFFFF0u || size < kHeaderSize + kEofSize)
    throw std::invalid_argument("log file size out of range");
  Ring ring(static_cast<std::uint32_t>(size));

  struct Live {
    std::uint32_t at, length, number;
  };
  std::deque<Live> live;
  GeneratedLog result;
  std::uint32_t begin = kHeaderSize, end = kHeaderSize;
  std::uint64_t used = 0;
  std::uint32_t number = layout.firstRecordNumber;
  for (const auto &record : records) {
    const std::uint32_t length = static_cast<std::uint32_t>(record.size());
    if (length + kEofSize > ring.area)
      throw std::invalid_argument("record larger than the log file");
    // Make room for the record and the end-of-file record after it, oldest first.
    if (used + length + kEofSize > ring.area) {
      const std::uint64_t wanted =
          std::max<std::uint64_t>(used + length + kEofSize - ring.area, layout.evictionChunk);
      std::uint64_t freed = 0;
      while (!live.empty() && (freed < wanted || used + length + kEofSize > ring.area)) {
        begin = ring.wrap(begin + live.front().length);
        used -= live.front().length;
        freed += live.front().length;
        live.pop_front();
      }
      if (live.empty())
        begin = end;
    }
    ring.write(end, record);
    live.push_back({end, length, number++});
    if (static_cast<std::uint64_t>(end) + length >= size)
      result.wrapped = true;
    end = ring.wrap(end + length);
    used += length;
  }
  if (live.empty())
    begin = end;

  std::vector<std::uint8_t> eof(kEofSize);
  put32(eof, 0, kEofSize);
  put32(eof, 4, 0x11111111);
  put32(eof, 8, 0x22222222);
  put32(eof, 12, 0x33333333);
  put32(eof, 16, 0x44444444);
  put32(eof, 20, begin);
  put32(eof, 24, end);
  put32(eof, 28, number);
  put32(eof, 32, live.empty() ? 0 : live.front().number);
  put32(eof, 36, kEofSize);
  ring.write(end, eof);

  std::vector<std::uint8_t> &b = ring.bytes;
  put32(b, 0, kHeaderSize);
  put32(b, 4, kSignature);
  put32(b, 8, 1);
  put32(b, 12, 1);
  put32(b, 16, layout.dirty ? kHeaderSize : begin);
  put32(b, 20, layout.dirty ? kHeaderSize : end);
  put32(b, 24, layout.dirty ? 1 : number);
  put32(b, 28, layout.dirty || live.empty() ? 0 : live.front().number);
  put32(b, 32, static_cast<std::uint32_t>(size));
  put32(b, 36, (layout.dirty ? 0x1u : 0u) | (result.wrapped ? 0x2u : 0u));
  put32(b, 40, layout.retention);
  put32(b, 44, kHeaderSize);

  result.firstLiveNumber = live.empty() ? 0 : live.front().number;
  result.liveCount = static_cast<std::uint32_t>(live.size());
  for (const Live &l : live)
    if (static_cast<std::uint64_t>(l.at) + l.length > size)
      result.splitRecord = true;
  // Count whole records left in the slack, walking it as a reader would.
  const std::uint64_t slack =
      (static_cast<std::uint64_t>(begin) + ring.area - ring.wrap(end + kEofSize)) % ring.area;
  std::uint64_t pos = 0;
  while (!live.empty() && pos + 0x3C <= slack) {
    const std::uint32_t at = ring.wrap(end + kEofSize + pos);
    const std::uint32_t length = ring.u32(at);
    if (length >= 0x3C && length % 4 == 0 && length <= slack - pos &&
        ring.u32(at + 4) == kSignature && ring.u32(at + length - 4) == length) {
      ++result.staleRecords;
      pos += length;
    } else {
      pos += 4;
    }
  }
  result.bytes = std::move(b);
  return result;
}

std::vector<std::uint8_t> sidFromText(std::string_view text) {
  auto bad = [&] { return std::invalid_argument("not a SID: " + std::string(text)); };
  if (text.substr(0, 4) != "S-1-")
    throw bad();
  std::vector<std::uint64_t> parts;
  std::size_t at = 4;
  while (at <= text.size()) {
    const std::size_t dash = std::min(text.find('-', at), text.size());
    std::uint64_t v = 0;
    const auto r = std::from_chars(text.data() + at, text.data() + dash, v);
    if (r.ec != std::errc() || r.ptr != text.data() + dash)
      throw bad();
    parts.push_back(v);
    at = dash + 1;
  }
  if (parts.empty() || parts.size() > 16 || parts[0] >= (1ull << 48))
    throw bad();
  std::vector<std::uint8_t> sid{1, static_cast<std::uint8_t>(parts.size() - 1)};
  for (int i = 5; i >= 0; --i)
    sid.push_back(static_cast<std::uint8_t>(parts[0] >> (8 * i)));
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (parts[i] > 0xFFFFFFFFu)
      throw bad();
    for (int k = 0; k < 4; ++k)
      sid.push_back(static_cast<std::uint8_t>(parts[i] >> (8 * k)));
  }
  return sid;
}

} // namespace quillmark
