// Texts, numbers and times of EVTX typed values.
#include "platform/offline/evtx/EvtxValue.h"

#include "platform/AsciiCase.h"
#include "platform/CivilTime.h"
#include "platform/LittleEndian.h"

#include <bit>
#include <charconv>
#include <cstring>

namespace quillmark {

namespace {

// Digit table for putHex and for binary values; it is always indexed by a single 4-bit nibble, so
// the index stays within 0 to 15.
constexpr char16_t upperHex[] = u"0123456789ABCDEF";

// The helpers below write each text into room made once at the end of out: values are
// formatted for every record served, and appending character by character costs more than
// the formatting.
char16_t *grow(std::u16string &out, std::size_t count) {
  // Returns a pointer to the count new units. The pointer is valid only until out is next resized,
  // so each caller fills it before appending anything else.
  const std::size_t at = out.size();
  out.resize(at + count);
  return out.data() + at;
}

// Each byte is widened through unsigned char, so no unit is sign-extended; the shown callers pass
// only to_chars output.
void appendAscii(std::u16string &out, const char *text, std::size_t count) {
  char16_t *to = grow(out, count);
  for (std::size_t i = 0; i < count; ++i)
    to[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
}

template <typename Number> void appendNumber(std::u16string &out, Number v, int base = 10) {
  // Room for any 64-bit integer in base 10 or 16: the longest, -9223372036854775808, takes 20
  // characters.
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, base).ptr;
  appendAscii(out, buffer, static_cast<std::size_t>(end - buffer));
}

void appendHexNumber(std::u16string &out, std::uint64_t v) {
  // to_chars writes lower-case hex digits, so 255 becomes 0xff, unlike the upper-case digits of
  // GUIDs and binary values.
  out += u"0x";
  appendNumber(out, v, 16);
}

// width decimal digits of v, zero-padded.
void putDigits(char16_t *to, std::uint64_t v, int width) {
  // Fills from the right, dropping digits beyond width: v 7 with width 2 gives 07; v 123 with
  // width 2 gives 23.
  for (int i = width - 1; i >= 0; --i) {
    to[i] = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  }
}

// digits upper-case hex digits of v.
void putHex(char16_t *to, std::uint64_t v, int digits) {
  // Fills from the right: v 0xAB with 4 digits gives 00AB.
  for (int i = digits - 1; i >= 0; --i) {
    to[i] = upperHex[v & 0xF];
    v >>= 4;
  }
}

// The code units before the first NUL of count at text (count when there is none), four at a
// time: most values are long texts whose only NUL is the last unit.
std::size_t unitsBeforeNul(const char16_t *text, std::size_t count) {
  constexpr std::uint64_t ones = 0x0001000100010001ull;
  constexpr std::uint64_t highs = 0x8000800080008000ull;
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    std::uint64_t word = 0;
    std::memcpy(&word, text + i, 8);
    // A zero 16-bit lane borrows when ones is subtracted, which sets its high bit while ~word
    // keeps that bit, so the test is nonzero once a group of four holds a NUL. memcpy lets the
    // text have any alignment.
    if (((word - ones) & ~word & highs) != 0)
      break;
  }
  // Finds the exact NUL inside the group that tripped the test, or scans the last fewer-than-four
  // units. For count 3 and units a, b, NUL the loop above never runs and this returns 2.
  while (i < count && text[i] != 0)
    ++i;
  return i;
}

// 2017-07-12T17:16:05.499259900Z from seconds since 1970 and nanoseconds.
void appendIsoTime(std::u16string &out, std::int64_t seconds, std::uint32_t nanoseconds) {
  // floorDiv keeps rest in [0, 86400) before 1970: seconds -1 gives days -1 and rest 86399, which
  // is 1969-12-31T23:59:59.
  const std::int64_t days = floorDiv(seconds, 86400);
  const std::int64_t rest = seconds - days * 86400;
  const CivilDate date = civilFromDays(days);
  // 30 units: a 19-unit date and time, a dot, 9 digits of nanoseconds and the Z.
  char16_t *to = grow(out, 30);
  // A negative year is written as 0000.
  putDigits(to, static_cast<std::uint64_t>(date.year < 0 ? 0 : date.year), 4);
  to[4] = u'-';
  putDigits(to + 5, static_cast<std::uint64_t>(date.month), 2);
  to[7] = u'-';
  putDigits(to + 8, static_cast<std::uint64_t>(date.day), 2);
  to[10] = u'T';
  putDigits(to + 11, static_cast<std::uint64_t>(rest / 3600), 2);
  to[13] = u':';
  putDigits(to + 14, static_cast<std::uint64_t>(rest / 60 % 60), 2);
  to[16] = u':';
  putDigits(to + 17, static_cast<std::uint64_t>(rest % 60), 2);
  to[19] = u'.';
  putDigits(to + 20, nanoseconds, 9);
  to[29] = u'Z';
}

constexpr std::int64_t fileTimeTicksTo1970 = 116444736000000000LL;

// Fields are read at offsets 0 (year), 2 (month), 6 (day), 8, 10 and 12. The unit at 4 is skipped,
// and the milliseconds at 14 are left to the caller.
std::int64_t systemTimeSeconds(const std::uint8_t *p) {
  const unsigned month = le::u16(p + 2);
  const unsigned day = le::u16(p + 6);
  return daysFromCivil(le::u16(p), month, day) * 86400 + le::u16(p + 8) * 3600 +
         le::u16(p + 10) * 60 + le::u16(p + 12);
}

// The size of one item of a fixed-size type; 0 for variable-size types.
std::size_t itemSize(std::uint8_t type) {
  // appendItems uses this both to reject a scalar too short for its type and to step through
  // fixed-size array items; 0 sends the array walk to the per-type lengths.
  switch (type) {
  case EvtxValue::Int8:
  case EvtxValue::UInt8:
    return 1;
  case EvtxValue::Int16:
  case EvtxValue::UInt16:
    return 2;
  case EvtxValue::Int32:
  case EvtxValue::UInt32:
  case EvtxValue::Real32:
  case EvtxValue::Bool:
  case EvtxValue::HexInt32:
    return 4;
  case EvtxValue::Int64:
  case EvtxValue::UInt64:
  case EvtxValue::Real64:
  case EvtxValue::FileTime:
  case EvtxValue::HexInt64:
    return 8;
  case EvtxValue::Guid:
  case EvtxValue::SysTime:
    return 16;
  default:
    return 0;
  }
}

// The UTF-16 code units of a text value, without trailing NULs.
std::u16string_view textOf(std::span<const std::uint8_t> b, std::u16string &scratch) {
  // Cleared on each call, so the returned view holds only this value. The view lives in scratch,
  // and an odd final byte is ignored.
  scratch.clear();
  for (std::size_t i = 0; i + 1 < b.size(); i += 2)
    scratch.push_back(static_cast<char16_t>(le::u16(b.data() + i)));
  // All trailing NULs go, not just one: the units 4, 2, NUL, NUL give 42.
  while (!scratch.empty() && scratch.back() == 0)
    scratch.pop_back();
  return scratch;
}

} // namespace

std::int64_t fileTimeToUnixSeconds(std::uint64_t fileTime) {
  // 1970 falls on a whole second of the tick scale, so dividing before subtracting still rounds
  // down: 1.5 s of ticks past 1970 gives 1.
  return static_cast<std::int64_t>(fileTime / 10000000) - fileTimeTicksTo1970 / 10000000;
}

void EvtxValue::appendScalar(std::u16string &out, std::uint8_t type,
                             std::span<const std::uint8_t> b) const {
  const std::uint8_t *p = b.data();
  switch (type) {
  case Null:
  case EvtHandle:
  case BinXml:
  case EvtXml:
    return;
  case String: {
    // The whole value copied at once, then cut at its terminating NUL (or an array item's).
    const std::size_t units = b.size() / 2;
    const std::size_t at = out.size();
    char16_t *to = grow(out, units);
    // On a little-endian host the stored layout already matches char16_t, so the units are copied
    // directly; otherwise each one is assembled.
    if constexpr (std::endian::native == std::endian::little) {
      // memcpy needs valid pointers even for zero bytes, and an empty span's data may not be one.
      if (units > 0)
        std::memcpy(to, p, 2 * units);
    } else {
      for (std::size_t i = 0; i < units; ++i)
        to[i] = static_cast<char16_t>(le::u16(p + 2 * i));
    }
    const std::size_t count = unitsBeforeNul(to, units);
    // For the 6 bytes of h, i and NUL: units is 3 and count is 2, so the NUL is cut off.
    if (count < units)
      out.resize(at + count);
    return;
  }
  case AnsiString: {
    // Stops at the first NUL or at the span's end. Each byte becomes one unit, so bytes above 0x7F
    // map to U+0080 through U+00FF.
    const auto *nul = static_cast<const std::uint8_t *>(std::memchr(p, 0, b.size()));
    const std::size_t count = nul != nullptr ? static_cast<std::size_t>(nul - p) : b.size();
    char16_t *to = grow(out, count);
    for (std::size_t i = 0; i < count; ++i)
      to[i] = static_cast<char16_t>(p[i]);
    return;
  }
  case Int8:
    // The byte passes through int8_t to keep its sign: 0xFF prints as -1.
    appendNumber(out, static_cast<int>(static_cast<std::int8_t>(p[0])));
    return;
  case UInt8:
    appendNumber(out, static_cast<unsigned>(p[0]));
    return;
  case Int16:
    appendNumber(out, static_cast<int>(static_cast<std::int16_t>(le::u16(p))));
    return;
  case UInt16:
    appendNumber(out, static_cast<unsigned>(le::u16(p)));
    return;
  case Int32:
    appendNumber(out, static_cast<std::int32_t>(le::u32(p)));
    return;
  case UInt32:
    appendNumber(out, le::u32(p));
    return;
  case Int64:
    appendNumber(out, static_cast<std::int64_t>(le::u64(p)));
    return;
  case UInt64:
    appendNumber(out, le::u64(p));
    return;
  case Real32:
  case Real64: {
    // Real32 is widened to double, and to_chars then prints the shortest text that round-trips the
    // double: 0.1f prints as 0.10000000149011612.
    double v = 0;
    if (type == Real32) {
      float f = 0;
      const std::uint32_t bits = le::u32(p);
      std::memcpy(&f, &bits, 4);
      v = f;
    } else {
      const std::uint64_t bits = le::u64(p);
      std::memcpy(&v, &bits, 8);
    }
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    appendAscii(out, buffer, static_cast<std::size_t>(end - buffer));
    return;
  }
  case Bool:
    // Any nonzero value, for example 2, is true.
    out += le::u32(p) != 0 ? u"true" : u"false";
    return;
  case Binary: {
    // Two units per byte, high nibble first: the bytes 0A FF give 0AFF.
    char16_t *to = grow(out, 2 * b.size());
    for (std::uint8_t c : b) {
      *to++ = upperHex[c >> 4];
      *to++ = upperHex[c & 0xF];
    }
    return;
  }
  case Guid: {
    // Data1, Data2 and Data3 little-endian, then eight bytes in order.
    char16_t *to = grow(out, 38);
    to[0] = u'{';
    putHex(to + 1, le::u32(p), 8);
    to[9] = u'-';
    putHex(to + 10, le::u16(p + 4), 4);
    to[14] = u'-';
    putHex(to + 15, le::u16(p + 6), 4);
    to[19] = u'-';
    putHex(to + 20, static_cast<std::uint64_t>(p[8]) << 8 | p[9], 4);
    to[24] = u'-';
    for (int i = 0; i < 6; ++i)
      putHex(to + 25 + 2 * i, p[10 + i], 2);
    to[37] = u'}';
    return;
  }
  case SizeT:
    // itemSize gives SizeT no fixed size, so no length was checked. Eight bytes are read when
    // present, otherwise four, and fewer than four give 0x0.
    appendHexNumber(out, b.size() >= 8 ? le::u64(p) : b.size() >= 4 ? le::u32(p) : 0);
    return;
  case FileTime: {
    const std::uint64_t ticks = le::u64(p);
    appendIsoTime(out, fileTimeToUnixSeconds(ticks),
                  static_cast<std::uint32_t>(ticks % 10000000) * 100);
    return;
  }
  case SysTime:
    // Milliseconds at offset 14, taken modulo 1000, become nanoseconds: 499 gives .499000000.
    appendIsoTime(out, systemTimeSeconds(p),
                  static_cast<std::uint32_t>(le::u16(p + 14) % 1000) * 1000000);
    return;
  case Sid: {
    // Layout: revision, sub-authority count, a 6-byte big-endian authority, then count
    // little-endian 32-bit parts. The bytes 01 01 00 00 00 00 00 05 12 00 00 00 give S-1-5-18.
    if (b.size() < 8 || b.size() < 8 + 4 * static_cast<std::size_t>(p[1]))
      return;
    out += u"S-";
    appendNumber(out, static_cast<unsigned>(p[0]));
    out.push_back(u'-');
    std::uint64_t authority = 0;
    for (int i = 2; i < 8; ++i)
      authority = authority << 8 | p[i];
    appendNumber(out, authority);
    for (std::size_t i = 0; i < p[1]; ++i) {
      out.push_back(u'-');
      appendNumber(out, le::u32(p + 8 + 4 * i));
    }
    return;
  }
  case HexInt32:
    appendHexNumber(out, le::u32(p));
    return;
  case HexInt64:
    appendHexNumber(out, le::u64(p));
    return;
  default:
    return;
  }
}

std::size_t EvtxValue::appendItems(std::u16string &out, std::u16string_view separator) const {
  // Strips the array flag: type 0x81 is an array of String.
  const std::uint8_t base = type_ & static_cast<std::uint8_t>(~arrayFlag);
  const std::size_t size = itemSize(base);
  if ((type_ & arrayFlag) == 0) {
    // A scalar shorter than its type appends nothing but still counts as one item.
    if (size != 0 && bytes_.size() < size)
      return 1;
    appendScalar(out, base, bytes_);
    return 1;
  }
  // Arrays: fixed-size items back to back, texts each ending in a NUL, SIDs by their length.
  std::size_t at = 0;
  std::size_t items = 0;
  while (at < bytes_.size()) {
    std::size_t length = size;
    if (base == String) {
      length = bytes_.size() - at;
      for (std::size_t i = at; i + 1 < bytes_.size(); i += 2)
        if (le::u16(bytes_.data() + i) == 0) {
          // Each item includes its terminating NUL. The units a, NUL, b, NUL give two items, a and
          // b, and a final item with no NUL takes the rest.
          length = i + 2 - at;
          break;
        }
    } else if (base == AnsiString) {
      const auto *nul =
          static_cast<const std::uint8_t *>(std::memchr(bytes_.data() + at, 0, bytes_.size() - at));
      // The item includes its NUL, so the next item starts after it.
      length = nul != nullptr ? static_cast<std::size_t>(nul - bytes_.data()) + 1 - at
                              : bytes_.size() - at;
    } else if (base == Sid) {
      // Fewer than 2 bytes left leaves the count byte unreadable, so the length becomes 0 and the
      // walk stops.
      length = bytes_.size() - at >= 2 ? 8 + 4 * static_cast<std::size_t>(bytes_[at + 1]) : 0;
    } else if (base == SizeT) {
      length = 8;
    }
    // Stops at the first item that does not fit, keeping the items already appended. A length of 0
    // also ends the walk for types with no item size, which would otherwise loop forever.
    if (length == 0 || !le::fits(bytes_.size(), at, length))
      break;
    if (items++ > 0)
      out.append(separator);
    appendScalar(out, base, bytes_.subspan(at, length));
    at += length;
  }
  return items;
}

std::optional<std::uint64_t> EvtxValue::number() const {
  const std::uint8_t *p = bytes_.data();
  const std::size_t n = bytes_.size();
  // Switching on the raw type gives nothing for arrays. Signed values come back as raw bits, so an
  // Int8 of 0xFF gives 255.
  switch (type_) {
  case Int8:
  case UInt8:
    return n >= 1 ? std::optional<std::uint64_t>(p[0]) : std::nullopt;
  case Int16:
  case UInt16:
    return n >= 2 ? std::optional<std::uint64_t>(le::u16(p)) : std::nullopt;
  case Int32:
  case UInt32:
  case HexInt32:
  case Bool:
    return n >= 4 ? std::optional<std::uint64_t>(le::u32(p)) : std::nullopt;
  case Int64:
  case UInt64:
  case HexInt64:
  case SizeT:
    return n >= 8   ? std::optional<std::uint64_t>(le::u64(p))
           : n >= 4 ? std::optional<std::uint64_t>(le::u32(p))
                    : std::nullopt;
  // Any unit above 0x7F fails. The text 0x1F gives 31; 0x alone is parsed as decimal and fails.
  // Signs, spaces, an empty text and overflow all give nothing.
  case String: {
    std::u16string scratch;
    const std::u16string_view text = textOf(bytes_, scratch);
    std::string ascii;
    for (char16_t c : text) {
      if (c >= 0x80)
        return std::nullopt;
      ascii.push_back(static_cast<char>(c));
    }
    std::uint64_t v = 0;
    const bool hex = ascii.size() > 2 && ascii[0] == '0' && (ascii[1] == 'x' || ascii[1] == 'X');
    const char *first = ascii.data() + (hex ? 2 : 0);
    const char *last = ascii.data() + ascii.size();
    const auto result = std::from_chars(first, last, v, hex ? 16 : 10);
    if (result.ec != std::errc() || result.ptr != last || first == last)
      return std::nullopt;
    return v;
  }
  default:
    return std::nullopt;
  }
}

std::optional<std::int64_t> EvtxValue::unixSeconds() const {
  if (type_ == FileTime && bytes_.size() >= 8)
    return fileTimeToUnixSeconds(le::u64(bytes_.data()));
  if (type_ == SysTime && bytes_.size() >= 16)
    return systemTimeSeconds(bytes_.data());
  if (type_ != String)
    return std::nullopt;
  // 2017-07-12T17:16:05[.fraction]Z
  std::u16string scratch;
  const std::u16string_view t = textOf(bytes_, scratch);
  // Characters after index 19, such as a fraction or the Z, are ignored, so the result is rounded
  // down to the second.
  if (t.size() < 19 || t[4] != u'-' || t[7] != u'-' || t[10] != u'T' || t[13] != u':' ||
      t[16] != u':')
    return std::nullopt;
  auto field = [&](std::size_t at, std::size_t width, unsigned &v) {
    v = 0;
    for (std::size_t i = at; i < at + width; ++i) {
      if (t[i] < u'0' || t[i] > u'9')
        return false;
      v = v * 10 + static_cast<unsigned>(t[i] - u'0');
    }
    return true;
  };
  unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // Only month and day are range-checked; the fields go to daysFromCivil as read. A time of
  // 12:30:05 adds 45005 seconds.
  if (!field(0, 4, y) || !field(5, 2, mo) || !field(8, 2, d) || !field(11, 2, h) ||
      !field(14, 2, mi) || !field(17, 2, s) || mo < 1 || mo > 12 || d < 1 || d > 31)
    return std::nullopt;
  return daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
}

void EvtxValue::appendBinary(std::vector<std::uint8_t> &out) const {
  if (type_ == Binary) {
    // Bytes are appended; out is not cleared first.
    out.insert(out.end(), bytes_.begin(), bytes_.end());
    return;
  }
  if (type_ != String)
    return;
  std::u16string scratch;
  const std::u16string_view t = textOf(bytes_, scratch);
  // Reads pairs of hex digits and stops at the first pair that is not one, keeping the bytes
  // already decoded. A lone final digit is dropped.
  for (std::size_t i = 0; i + 1 < t.size(); i += 2) {
    const int hi = ascii::hexDigit(t[i]), lo = ascii::hexDigit(t[i + 1]);
    if (hi < 0 || lo < 0)
      return;
    out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
}

bool EvtxValue::sidBytes(std::vector<std::uint8_t> &out) const {
  if (type_ == Sid) {
    if (bytes_.size() < 8 || bytes_.size() < 8 + 4 * static_cast<std::size_t>(bytes_[1]))
      return false;
    // Only the 8 + 4 × count bytes the SID claims are copied, and extra bytes are left out.
    out.assign(bytes_.begin(), bytes_.begin() + 8 + 4 * static_cast<std::ptrdiff_t>(bytes_[1]));
    return true;
  }
  if (type_ != String)
    return false;
  std::u16string scratch;
  const std::u16string_view t = textOf(bytes_, scratch);
  if (t.size() < 4 || t[0] != u'S' || t[1] != u'-')
    return false;
  // The revision, the authority and at most fifteen sub-authorities; an eighteenth part fails.
  std::uint64_t parts[17];
  std::size_t count = 0;
  std::size_t at = 2;
  // Each pass reads one number of at most 16 digits, followed by a dash or the end. S-1-5- fails
  // because the pass after its last dash finds no digits.
  while (at <= t.size()) {
    if (count == 17)
      return false;
    std::uint64_t v = 0;
    std::size_t digits = 0;
    while (at < t.size() && t[at] >= u'0' && t[at] <= u'9' && digits < 16) {
      v = v * 10 + static_cast<std::uint64_t>(t[at++] - u'0');
      ++digits;
    }
    if (digits == 0)
      return false;
    parts[count++] = v;
    if (at == t.size())
      break;
    if (t[at++] != u'-')
      return false;
  }
  // Revision, authority, then up to fifteen sub-authorities.
  if (count < 2 || parts[0] != 1 || parts[1] > 0xFFFFFFFFFFFFull)
    return false;
  // Writes the binary layout read by appendScalar: S-1-5-18 gives 01 01 00 00 00 00 00 05 12 00 00
  // 00.
  out.clear();
  out.push_back(1);
  out.push_back(static_cast<std::uint8_t>(count - 2));
  for (int i = 5; i >= 0; --i)
    out.push_back(static_cast<std::uint8_t>(parts[1] >> (8 * i)));
  for (std::size_t i = 2; i < count; ++i) {
    // When a later part exceeds 32 bits, false comes back with out already partly filled.
    if (parts[i] > 0xFFFFFFFFu)
      return false;
    for (int k = 0; k < 4; ++k)
      out.push_back(static_cast<std::uint8_t>(parts[i] >> (8 * k)));
  }
  return true;
}

} // namespace quillmark
