// Writes classic .evt log files.
#include "EvtGenerator.h"

#include "ByteWriter.h"
#include "SidBytes.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <stdexcept>

namespace quillmark {

namespace {

// The header is 0x30 bytes and the end-of-file record is 0x28 bytes. The same signature word is
// written at offset 4 of the header and of every record.
constexpr std::uint32_t kHeaderSize = 0x30;
constexpr std::uint32_t kEofSize = 0x28;
constexpr std::uint32_t kSignature = 0x654C664C;

// A text with its NUL.
void appendText(ByteWriter &b, const std::u16string &text) {
  b.utf16(text);
  b.u16(0);
}

// The file as a circular record area after the header.
class Ring {
public:
  // area is the record space after the header. size must be at least kHeaderSize, which
  // writeEvtLog checks before it builds a Ring.
  explicit Ring(std::uint32_t size) : bytes(size, 0), area(size - kHeaderSize) {}
  std::uint32_t wrap(std::uint64_t offset) const {
    // Maps any offset at or past the header into the record area. Example: with size 0x100, area
    // is 0xD0, so offset 0x110 becomes 0x30 + 0xE0 % 0xD0 = 0x40.
    return static_cast<std::uint32_t>(kHeaderSize + (offset - kHeaderSize) % area);
  }
  void write(std::uint32_t at, const std::vector<std::uint8_t> &data) {
    // Each byte goes through wrap, so data reaching the file end continues right after the header.
    // u32 reads the same way, little-endian.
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
  ByteWriter b;
  // The 56-byte fixed part is reserved as zeros and filled in last, because its length and offsets
  // are known only after the variable parts are laid out.
  b.zeros(56);
  appendText(b, e.source);
  appendText(b, e.computer);
  std::uint32_t sidOffset = 0;
  // An empty SID adds neither padding nor bytes, and its offset stays 0.
  if (!e.sid.empty()) {
    b.align(4);
    sidOffset = static_cast<std::uint32_t>(b.size());
    b.append(e.sid);
  }
  const std::uint32_t stringOffset = static_cast<std::uint32_t>(b.size());
  for (const std::u16string &s : e.strings)
    appendText(b, s);
  const std::uint32_t dataOffset = static_cast<std::uint32_t>(b.size());
  b.append(e.data);
  b.align(4);
  // The length includes the 4-byte trailing copy appended next. The same value is also stored at
  // offset 0.
  const std::uint32_t length = static_cast<std::uint32_t>(b.size() + 4);
  b.u32(length);
  b.set32(0, length);
  b.set32(4, kSignature);
  b.set32(8, number);
  b.set32(12, e.timeGenerated);
  // A timeWritten of 0 means the record takes the generated time.
  b.set32(16, e.timeWritten != 0 ? e.timeWritten : e.timeGenerated);
  b.set32(20, e.eventId);
  b.set16(24, e.eventType);
  b.set16(26, static_cast<std::uint16_t>(e.strings.size()));
  b.set16(28, e.category);
  b.set16(30, e.reservedFlags);
  b.set32(32, e.closingRecordNumber);
  b.set32(36, stringOffset);
  b.set32(40, static_cast<std::uint32_t>(e.sid.size()));
  b.set32(44, sidOffset);
  b.set32(48, static_cast<std::uint32_t>(e.data.size()));
  b.set32(52, dataOffset);
  return b.take();
}

GeneratedLog writeEvtLog(const std::vector<GeneratedEvent> &events, const LogLayout &layout) {
  std::vector<std::vector<std::uint8_t>> records;
  records.reserve(events.size());
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    // Records are numbered consecutively from firstRecordNumber, one per event in order.
    records.push_back(
        encodeEventRecord(events[i], layout.firstRecordNumber + static_cast<std::uint32_t>(i)));
    total += records.back().size();
  }
  // A fileSize of 0 gives an exact fit: header, every record, and the end-of-file record.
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
    // A record that cannot fit together with the end-of-file record, even in an empty area, cannot
    // be stored at all.
    if (length + kEofSize > ring.area)
      throw std::invalid_argument("record larger than the log file");
    // Make room for the record and the end-of-file record after it, oldest first.
    if (used + length + kEofSize > ring.area) {
      // At least the shortfall is freed, or evictionChunk bytes if that is larger. Example: area
      // 1000, used 900, a 100-byte record and a 40-byte end-of-file record give a shortfall of 40,
      // so with chunk 0 the oldest records are dropped until 40 bytes are freed and the new record
      // fits.
      const std::uint64_t wanted =
          std::max<std::uint64_t>(used + length + kEofSize - ring.area, layout.evictionChunk);
      std::uint64_t freed = 0;
      while (!live.empty() && (freed < wanted || used + length + kEofSize > ring.area)) {
        begin = ring.wrap(begin + live.front().length);
        used -= live.front().length;
        freed += live.front().length;
        live.pop_front();
      }
      // When every record was dropped, begin moves to end, so the now-empty log starts where
      // writing continues.
      if (live.empty())
        begin = end;
    }
    ring.write(end, record);
    live.push_back({end, length, number++});
    // wrapped is set as soon as a record reaches or crosses the end of the file, even if it ends
    // exactly there.
    if (static_cast<std::uint64_t>(end) + length >= size)
      result.wrapped = true;
    end = ring.wrap(end + length);
    used += length;
  }
  if (live.empty())
    begin = end;

  // The end-of-file record holds its size at both ends and four fixed words. Between them are
  // begin, end, the next record number and the oldest live number (0 when empty). It is written at
  // end through the ring.
  ByteWriter eof;
  eof.zeros(kEofSize);
  eof.set32(0, kEofSize);
  eof.set32(4, 0x11111111);
  eof.set32(8, 0x22222222);
  eof.set32(12, 0x33333333);
  eof.set32(16, 0x44444444);
  eof.set32(20, begin);
  eof.set32(24, end);
  eof.set32(28, number);
  eof.set32(32, live.empty() ? 0 : live.front().number);
  eof.set32(36, kEofSize);
  ring.write(end, eof.bytes());

  std::vector<std::uint8_t> &b = ring.bytes;
  le::put32(&b[0], kHeaderSize);
  le::put32(&b[4], kSignature);
  le::put32(&b[8], 1);
  le::put32(&b[12], 1);
  // A dirty header shows the positions and numbers of an empty log. The end-of-file record still
  // carries the real values.
  le::put32(&b[16], layout.dirty ? kHeaderSize : begin);
  le::put32(&b[20], layout.dirty ? kHeaderSize : end);
  le::put32(&b[24], layout.dirty ? 1 : number);
  le::put32(&b[28], layout.dirty || live.empty() ? 0 : live.front().number);
  le::put32(&b[32], static_cast<std::uint32_t>(size));
  // Flag 0x1 marks dirty and 0x2 marks wrapped.
  le::put32(&b[36], (layout.dirty ? 0x1u : 0u) | (result.wrapped ? 0x2u : 0u));
  le::put32(&b[40], layout.retention);
  le::put32(&b[44], kHeaderSize);

  result.firstLiveNumber = live.empty() ? 0 : live.front().number;
  result.liveCount = static_cast<std::uint32_t>(live.size());
  // A live record is split when its span passes the file end, so its tail lies after the header.
  for (const Live &l : live)
    if (static_cast<std::uint64_t>(l.at) + l.length > size)
      result.splitRecord = true;
  // Count whole records left in the slack, walking it as a reader would.
  const std::uint64_t slack =
      (static_cast<std::uint64_t>(begin) + ring.area - ring.wrap(end + kEofSize)) % ring.area;
  std::uint64_t pos = 0;
  // At each position, a candidate counts as a stale record only if its length is at least 0x3C, a
  // multiple of 4, and fits the remaining slack. It also needs the signature at +4 and the same
  // length in its last 4 bytes. A match is skipped whole; otherwise the walk advances 4 bytes.
  // Nothing is counted when no record is live.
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

// Example: "S-1-5-21" gives authority 5 with one sub-authority, 21. An empty part, as from a
// trailing dash or a bare "S-1-", fails in from_chars. The authority must be below 2^48, and there
// may be at most 15 sub-authorities of 32 bits each.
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
  std::vector<std::uint32_t> subs;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (parts[i] > 0xFFFFFFFFu)
      throw bad();
    subs.push_back(static_cast<std::uint32_t>(parts[i]));
  }
  return sidBytes(parts[0], subs);
}

} // namespace quillmark
