// Parses readable .evtx log descriptions.
#include "EvtxDescription.h"

#include "ByteWriter.h"
#include "DescriptionLine.h"
#include "SidBytes.h"
#include "platform/CivilTime.h"
#include "platform/Utf.h"

#include <charconv>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>

namespace quillmark {

namespace {

using description::failAt;
using description::number;

// A leading '-' negates the magnitude parsed by number, so "-5" gives -5 and hexadecimal
// magnitudes work too.
std::int64_t signedNumber(int line, const std::string &text) {
  if (!text.empty() && text[0] == '-')
    return -static_cast<std::int64_t>(number(line, text.substr(1)));
  return static_cast<std::int64_t>(number(line, text));
}

struct Civil {
  unsigned y, mo, d, h, mi, s, ticks;
};

// YYYY-MM-DD HH:MM:SS[.FFFFFFF]
Civil civil(int line, const std::string &text) {
  Civil c{};
  char fraction[16] = {};
  // The fraction is optional, with up to seven digits. Fewer than six fields, a month outside 1 to
  // 12, a day outside 1 to 31, or a year before 1601 fails. The day is not checked against its
  // month.
  if (std::sscanf(text.c_str(), "%4u-%2u-%2u %2u:%2u:%2u.%7[0-9]", &c.y, &c.mo, &c.d, &c.h, &c.mi,
                  &c.s, fraction) < 6 ||
      c.mo < 1 || c.mo > 12 || c.d < 1 || c.d > 31 || c.y < 1601)
    failAt(line, "not a time: " + text);
  std::string f(fraction);
  // The fraction is right-padded to seven digits, so ".5" gives 5000000 ticks and a missing
  // fraction gives 0.
  f.resize(7, '0');
  c.ticks = static_cast<unsigned>(std::stoul(f));
  return c;
}

std::uint64_t fileTime(int line, const std::string &text) {
  const Civil c = civil(line, text);
  const std::int64_t seconds = daysFromCivil(c.y, c.mo, c.d) * 86400 + c.h * 3600 + c.mi * 60 + c.s;
  // Seconds since 1970 are shifted by the 11644473600 seconds between 1601 and 1970, then scaled
  // to 100-nanosecond ticks before the fraction is added.
  return static_cast<std::uint64_t>(seconds + 11644473600LL) * 10000000ull + c.ticks;
}

std::vector<std::uint8_t> utf16(const std::string &text, bool nul) {
  ByteWriter b;
  b.utf16(utf8ToUtf16(text));
  if (nul)
    b.u16(0);
  return b.take();
}

// Whitespace-separated words, each with an even count of hexadecimal digits, two digits per byte.
// Example: "0102 ff" gives 01 02 FF.
std::vector<std::uint8_t> hexBytes(int line, const std::string &text) {
  std::vector<std::uint8_t> b;
  std::istringstream words(text);
  std::string w;
  while (words >> w) {
    if (w.size() % 2 != 0)
      failAt(line, "odd hex digits: " + w);
    for (std::size_t i = 0; i < w.size(); i += 2)
      b.push_back(static_cast<std::uint8_t>(number(line, "0x" + w.substr(i, 2))));
  }
  return b;
}

// Example: "S-1-5-18" gives revision 1, authority 5 and one sub-authority 18. At least revision
// and authority are required, with at most 15 sub-authorities. Parts go through number, so
// hexadecimal is accepted.
std::vector<std::uint8_t> sid(int line, const std::string &text) {
  std::vector<std::uint64_t> parts;
  if (text.rfind("S-", 0) != 0)
    failAt(line, "not a SID: " + text);
  std::istringstream in(text.substr(2));
  std::string part;
  while (std::getline(in, part, '-'))
    parts.push_back(number(line, part));
  if (parts.size() < 2 || parts.size() > 17)
    failAt(line, "not a SID: " + text);
  // Sub-authorities keep their low 32 bits, the revision its low 8.
  std::vector<std::uint32_t> subs;
  for (std::size_t i = 2; i < parts.size(); ++i)
    subs.push_back(static_cast<std::uint32_t>(parts[i]));
  return sidBytes(static_cast<std::uint8_t>(parts[0]), parts[1], subs);
}

std::vector<std::uint8_t> guid(int line, const std::string &text) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}: the first three groups little-endian.
  std::string h;
  // Only hexadecimal digits are kept, so braces and dashes are optional, but exactly 32 must
  // remain.
  for (char c : text)
    if (std::isxdigit(static_cast<unsigned char>(c)))
      h.push_back(c);
  if (h.size() != 32)
    failAt(line, "not a GUID: " + text);
  ByteWriter b;
  b.u32(number(line, "0x" + h.substr(0, 8)));
  b.u16(number(line, "0x" + h.substr(8, 4)));
  b.u16(number(line, "0x" + h.substr(12, 4)));
  for (std::size_t i = 16; i < 32; i += 2)
    b.u8(number(line, "0x" + h.substr(i, 2)));
  return b.take();
}

EvtxGeneratedValue value(int line, const std::string &type, const std::string &text) {
  struct Fixed {
    const char *name;
    std::uint8_t type;
    std::size_t size;
  };
  // Each fixed-width type has its name, its type code and its byte width. The parsed value is
  // encoded to that width by le::bytesOf.
  static const Fixed fixed[] = {{"int8", 0x03, 1},   {"uint8", 0x04, 1},  {"int16", 0x05, 2},
                                {"uint16", 0x06, 2}, {"int32", 0x07, 4},  {"uint32", 0x08, 4},
                                {"int64", 0x09, 8},  {"uint64", 0x0A, 8}, {"bool", 0x0D, 4},
                                {"size", 0x10, 8},   {"hex32", 0x14, 4},  {"hex64", 0x15, 8}};
  for (const Fixed &f : fixed)
    if (type == f.name) {
      std::uint64_t v = 0;
      // bool accepts true, false or a number. The other types go through signedNumber, so "-1" as
      // int8 starts as all ones in 64 bits.
      if (type == "bool")
        v = text == "true" ? 1 : text == "false" ? 0 : number(line, text);
      else
        v = static_cast<std::uint64_t>(signedNumber(line, text));
      return {f.type, le::bytesOf(v, f.size)};
    }
  if (type == "string")
    return {0x01, utf16(text, true)};
  if (type == "ansi")
    return {0x02, std::vector<std::uint8_t>(text.begin(), text.end())};
  if (type == "strings") {
    // Items are split at '|' and each is written with its own zero terminator. Example: "a|b"
    // gives a, 0, b, 0, and empty text gives no bytes.
    EvtxGeneratedValue v{0x81, {}};
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, '|')) {
      const auto b = utf16(item, true);
      v.bytes.insert(v.bytes.end(), b.begin(), b.end());
    }
    return v;
  }
  if (type == "real32" || type == "real64") {
    // real32 rounds the parsed double to float and stores its bit pattern.
    const double d = std::stod(text);
    if (type == "real32") {
      const float f = static_cast<float>(d);
      std::uint32_t bits = 0;
      std::memcpy(&bits, &f, 4);
      return {0x0B, le::bytesOf(bits, 4)};
    }
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, 8);
    return {0x0C, le::bytesOf(bits, 8)};
  }
  if (type == "binary")
    return {0x0E, hexBytes(line, text)};
  if (type == "guid")
    return {0x0F, guid(line, text)};
  if (type == "filetime")
    return {0x11, le::bytesOf(fileTime(line, text), 8)};
  if (type == "systime") {
    const Civil c = civil(line, text);
    ByteWriter b;
    // Eight 16-bit fields are written: year, month, a 0 in the third place, day, hour, minute,
    // second, and milliseconds as ticks / 10000. Example: .1234567 gives 123.
    for (unsigned v : {c.y, c.mo, 0u, c.d, c.h, c.mi, c.s, c.ticks / 10000})
      b.u16(v);
    return {0x12, b.take()};
  }
  if (type == "sid")
    return {0x13, sid(line, text)};
  failAt(line, "unknown value type: " + type);
}

} // namespace

EvtxDescription parseEvtxDescription(std::istream &in) {
  EvtxDescription d;
  // Settings made before an event change these defaults for every later event.
  std::string computer = "QM-SAMPLE-01";
  std::string provider = "Quillmark Sample";
  std::uint64_t time = fileTime(0, "2020-01-01 00:00:00");
  // step is 60 seconds in 100-nanosecond ticks.
  std::uint64_t step = 60ull * 10000000;
  // event points at d.events.back(). It stays valid because events are added only while no event
  // is open.
  EvtxGeneratedEvent *event = nullptr;
  std::string raw;
  int line = 0;
  while (std::getline(in, raw)) {
    ++line;
    if (!raw.empty() && raw.back() == '\r')
      raw.pop_back();
    const std::size_t start = raw.find_first_not_of(" \t");
    // A comment is only a line whose first non-blank character is '#'. A '#' later in the line is
    // kept as text.
    if (start == std::string::npos || raw[start] == '#')
      continue;
    const std::size_t space = raw.find(' ', start);
    const std::string key =
        raw.substr(start, space == std::string::npos ? std::string::npos : space - start);
    const std::string rest = space == std::string::npos ? std::string() : raw.substr(space + 1);
    auto yes = [&] {
      if (rest != "yes" && rest != "no")
        failAt(line, "yes or no expected");
      return rest == "yes";
    };
    if (event == nullptr) {
      if (key == "event") {
        d.events.emplace_back();
        event = &d.events.back();
        event->computer = utf8ToUtf16(computer);
        event->provider = utf8ToUtf16(provider);
        event->timeCreated = time;
      } else if (key == "checksums") {
        // "checksums no" turns checksums off.
        d.layout.noChecksums = !yes();
      } else if (key == "dirty") {
        d.layout.dirty = yes();
      } else if (key == "bad-chunk") {
        d.layout.badChunks.push_back(static_cast<std::uint32_t>(number(line, rest)));
      } else if (key == "bad-record") {
        d.layout.badRecords.push_back(number(line, rest));
      } else if (key == "bad-header-checksum") {
        d.layout.badHeaderChecksums.push_back(static_cast<std::uint32_t>(number(line, rest)));
      } else if (key == "bad-record-size") {
        d.layout.badRecordSizes.push_back(number(line, rest));
      } else if (key == "cut") {
        d.layout.cutAt = number(line, rest);
      } else if (key == "nested-template") {
        std::istringstream fields(rest);
        std::string a, b, c;
        // nested-template needs three whitespace-separated numbers: substitutions, text units and
        // records.
        if (!(fields >> a >> b >> c))
          throw std::runtime_error("line " + std::to_string(line) +
                                   ": nested-template needs three numbers");
        auto &nested = d.layout.nestedTemplate;
        nested.substitutions = static_cast<std::uint32_t>(number(line, a));
        nested.textUnits = static_cast<std::uint32_t>(number(line, b));
        nested.records = static_cast<std::uint32_t>(number(line, c));
      } else if (key == "spare-chunks") {
        d.layout.spareChunks = static_cast<std::uint32_t>(number(line, rest));
      } else if (key == "first-id") {
        d.layout.firstRecordId = number(line, rest);
      } else if (key == "computer") {
        computer = rest;
      } else if (key == "provider") {
        provider = rest;
      } else if (key == "time") {
        time = fileTime(line, rest);
      } else if (key == "step") {
        // The step is given in seconds and stored in 100-nanosecond ticks.
        step = number(line, rest) * 10000000;
      } else {
        failAt(line, "unknown setting: " + key);
      }
      continue;
    }
    EvtxGeneratedEvent &e = *event;
    if (key == "end") {
      e.timeStep = step;
      // The next event's default time continues after every repeat of this one. Example: with step
      // 60 seconds and repeat 3, it starts 180 seconds after this event's time.
      time = e.timeCreated + step * e.repeat;
      event = nullptr;
    } else if (key == "repeat") {
      e.repeat = static_cast<std::uint32_t>(number(line, rest));
    } else if (key == "provider") {
      e.provider = utf8ToUtf16(rest);
    } else if (key == "source") {
      e.eventSourceName = utf8ToUtf16(rest);
    } else if (key == "computer") {
      e.computer = utf8ToUtf16(rest);
    } else if (key == "sid") {
      e.sid = sid(line, rest);
    } else if (key == "id") {
      // The id is truncated to 16 bits.
      e.eventId = static_cast<std::uint16_t>(number(line, rest));
    } else if (key == "guid") {
      e.providerGuid = guid(line, rest);
    } else if (key == "version") {
      e.version = static_cast<std::uint8_t>(number(line, rest));
    } else if (key == "qualifiers") {
      // hasQualifiers records that the line appeared, so a qualifiers value of 0 still differs
      // from none.
      e.hasQualifiers = true;
      e.qualifiers = static_cast<std::uint16_t>(number(line, rest));
    } else if (key == "level") {
      e.level = static_cast<std::uint8_t>(number(line, rest));
    } else if (key == "task") {
      e.task = static_cast<std::uint16_t>(number(line, rest));
    } else if (key == "keywords") {
      e.keywords = number(line, rest);
    } else if (key == "time") {
      e.timeCreated = fileTime(line, rest);
    } else if (key == "written") {
      e.written = fileTime(line, rest);
    } else if (key == "user-data") {
      e.userData = true;
    } else if (key == "value") {
      const std::size_t gap = rest.find(' ');
      // The type is the word before the first space, and the rest is the value text, empty when no
      // space follows.
      e.values.push_back(value(line, rest.substr(0, gap),
                               gap == std::string::npos ? std::string() : rest.substr(gap + 1)));
    } else if (key == "binary") {
      // A later binary line replaces the earlier bytes, unlike value lines, which accumulate.
      e.binary = hexBytes(line, rest);
    } else {
      failAt(line, "unknown event field: " + key);
    }
  }
  // Input that ends inside an event is an error.
  if (event != nullptr)
    failAt(line, "event without end");
  return d;
}

} // namespace quillmark
