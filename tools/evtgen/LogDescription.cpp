// A readable description of a log, turned into the events and layout the generator writes.
#include "LogDescription.h"

#include "DescriptionLine.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace quillmark {

namespace {

// An event being built, with its repeat count and flags for whether time, written and computer
// were given. The flags decide how emit fills those fields.
struct Template {
  GeneratedEvent event;
  std::uint32_t repeat = 1;
  bool hasTime = false;
  std::int64_t time = 0;
  bool hasWritten = false;
  std::int64_t written = 0;
  bool hasComputer = false;
};

using description::failAt;
using description::number;

// Code points of 0x10000 and up become a surrogate pair. Example: 0x1F600 becomes 0xF600, giving
// 0xD83D and 0xDE00. Smaller values are pushed as one unit without checks.
void appendUtf16(std::u16string &out, std::uint32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

// UTF-8 with backslash escapes to UTF-16.
std::u16string text(int line, const std::string &s) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\\' && i + 1 < s.size()) {
      const char e = s[i + 1];
      if (e == 'n' || e == 'r' || e == 't') {
        out.push_back(e == 'n' ? u'\n' : e == 'r' ? u'\r' : u'\t');
        i += 2;
        continue;
      }
      if (e == 'u') {
        if (i + 6 > s.size())
          failAt(line, "short \\u escape");
        out.push_back(static_cast<char16_t>(number(line, "0x" + s.substr(i + 2, 4))));
        i += 6;
        continue;
      }
    }
    std::uint32_t cp = c;
    std::size_t extra = 0;
    // The lead byte sets how many continuation bytes follow. Each continuation byte contributes
    // its low 6 bits without its own pattern being checked. Example: C3 A9 gives (0x03 << 6) |
    // 0x29 = 0xE9.
    if (c >= 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else if (c >= 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if (c >= 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if (c >= 0x80)
      failAt(line, "bad UTF-8");
    // Rejects a lead byte whose continuation bytes would run past the end of the text.
    if (extra > 0 && i + extra >= s.size())
      failAt(line, "bad UTF-8");
    for (std::size_t k = 1; k <= extra; ++k)
      cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += 1 + extra;
    appendUtf16(out, cp);
  }
  return out;
}

// "YYYY-MM-DD HH:MM:SS" (UTC) to seconds since 1970.
std::int64_t timeOf(int line, const std::string &s) {
  int y, mo, d, h, mi, se;
  if (std::sscanf(s.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &se) != 6)
    failAt(line, "not a time: " + s);
  // Days from civil (proleptic Gregorian).
  const int yy = y - (mo <= 2);
  const int era = (yy >= 0 ? yy : yy - 399) / 400;
  const int yoe = yy - era * 400;
  const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const std::int64_t days = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
  return days * 86400 + h * 3600 + mi * 60 + se;
}

std::uint16_t eventType(int line, const std::string &s) {
  if (s == "error")
    return 1;
  if (s == "warning")
    return 2;
  if (s == "information")
    return 4;
  if (s == "audit-success")
    return 8;
  if (s == "audit-failure")
    return 16;
  // Any other word is parsed as a number and truncated to 16 bits.
  return static_cast<std::uint16_t>(number(line, s));
}

std::u16string numbered(const std::u16string &s, std::uint32_t n) {
  const std::u16string mark = u"{n}";
  // Every "{n}" becomes the decimal n, and the search resumes after the inserted digits. Example:
  // "job {n}/{n}" with n 7 becomes "job 7/7".
  std::size_t at = s.find(mark);
  if (at == std::u16string::npos)
    return s;
  std::u16string out = s;
  const std::string digits = std::to_string(n);
  const std::u16string value(digits.begin(), digits.end());
  while (at != std::u16string::npos) {
    out.replace(at, mark.size(), value);
    at = out.find(mark, at + value.size());
  }
  return out;
}

std::uint32_t stamp(int line, std::int64_t t) {
  // Stored times are unsigned 32-bit seconds, so negative times or times past that range are
  // rejected.
  if (t < 0 || t > 0xFFFFFFFFLL)
    failAt(line, "time outside the stored range");
  return static_cast<std::uint32_t>(t);
}

} // namespace

LogDescription parseLogDescription(std::istream &in) {
  LogDescription result;
  std::u16string defaultComputer = u"LOCALHOST";
  std::int64_t clock = 1230768000; // 2009-01-01 00:00:00
  std::int64_t step = 60;
  bool inEvent = false;
  Template current;
  std::string raw;
  int line = 0;

  // Each copy starts from the template. n is the 1-based position among all events so far, so
  // numbering runs across event blocks. An explicit time sets the clock only for the first copy.
  // written keeps its offset from time: with time 10:00, written 10:05, step 60 and repeat 2, the
  // copies get written 10:05 and 10:06.
  auto emit = [&](int at) {
    for (std::uint32_t r = 0; r < current.repeat; ++r) {
      GeneratedEvent e = current.event;
      const std::uint32_t n = static_cast<std::uint32_t>(result.events.size()) + 1;
      if (r == 0 && current.hasTime)
        clock = current.time;
      e.timeGenerated = stamp(at, clock);
      e.timeWritten = current.hasWritten ? stamp(at, current.written + (clock - current.time))
                                         : e.timeGenerated;
      if (!current.hasComputer)
        e.computer = defaultComputer;
      e.source = numbered(e.source, n);
      for (auto &s : e.strings)
        s = numbered(s, n);
      result.events.push_back(std::move(e));
      clock += step;
    }
  };

  while (std::getline(in, raw)) {
    ++line;
    // Only the first '#' on the line is considered. It starts a comment only at line start or
    // after a blank or tab, so "a#b" is kept.
    if (const auto hash = raw.find('#');
        hash != std::string::npos && (hash == 0 || raw[hash - 1] == ' ' || raw[hash - 1] == '\t'))
      raw.erase(hash);
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t' || raw.back() == '\r'))
      raw.pop_back();
    std::size_t start = raw.find_first_not_of(" \t");
    if (start == std::string::npos)
      continue;
    // The key runs up to the first space and the value is everything after that one space. A tab
    // does not separate key from value.
    const std::size_t space = raw.find(' ', start);
    const std::string key = raw.substr(start, space == std::string::npos ? space : space - start);
    const std::string value = space == std::string::npos ? "" : raw.substr(space + 1);

    if (!inEvent) {
      if (key == "event") {
        inEvent = true;
        // Each "event" starts from a fresh Template, so nothing carries over from the previous
        // event.
        current = Template{};
      } else if (key == "file-size") {
        result.layout.fileSize = static_cast<std::uint32_t>(number(line, value));
      } else if (key == "dirty") {
        // Any value other than "yes" means not dirty.
        result.layout.dirty = value == "yes";
      } else if (key == "first-number") {
        result.layout.firstRecordNumber = static_cast<std::uint32_t>(number(line, value));
      } else if (key == "eviction-chunk") {
        result.layout.evictionChunk = static_cast<std::uint32_t>(number(line, value));
      } else if (key == "retention") {
        result.layout.retention = static_cast<std::uint32_t>(number(line, value));
      } else if (key == "computer") {
        defaultComputer = text(line, value);
      } else if (key == "time") {
        clock = timeOf(line, value);
      } else if (key == "step") {
        step = static_cast<std::int64_t>(number(line, value));
      } else {
        failAt(line, "unknown setting " + key);
      }
      continue;
    }
    GeneratedEvent &e = current.event;
    if (key == "end") {
      emit(line);
      inEvent = false;
    } else if (key == "repeat") {
      current.repeat = static_cast<std::uint32_t>(number(line, value));
    } else if (key == "type") {
      e.eventType = eventType(line, value);
    } else if (key == "source") {
      e.source = text(line, value);
    } else if (key == "computer") {
      e.computer = text(line, value);
      current.hasComputer = true;
    } else if (key == "id") {
      e.eventId = static_cast<std::uint32_t>(number(line, value));
    } else if (key == "category") {
      e.category = static_cast<std::uint16_t>(number(line, value));
    } else if (key == "sid") {
      try {
        e.sid = sidFromText(value);
      } catch (const std::invalid_argument &x) {
        failAt(line, x.what());
      }
    } else if (key == "time") {
      current.hasTime = true;
      current.time = timeOf(line, value);
    } else if (key == "time-raw") {
      current.hasTime = true;
      current.time = static_cast<std::int64_t>(number(line, value));
    } else if (key == "written") {
      current.hasWritten = true;
      current.written = timeOf(line, value);
      // A written time without an explicit time pins time to the current clock, so the written
      // offset has a base.
      if (!current.hasTime) {
        current.hasTime = true;
        current.time = clock;
      }
    } else if (key == "reserved-flags") {
      e.reservedFlags = static_cast<std::uint16_t>(number(line, value));
    } else if (key == "closing-number") {
      e.closingRecordNumber = static_cast<std::uint32_t>(number(line, value));
    } else if (key == "string") {
      e.strings.push_back(text(line, value));
    } else if (key == "more") {
      if (e.strings.empty())
        failAt(line, "\"more\" without a string before it");
      // The continuation joins the last string with CR LF.
      e.strings.back() += u"\r\n" + text(line, value);
    } else if (key == "data") {
      std::size_t at = 0;
      // Tokens are space-separated hexadecimal bytes without the 0x prefix, and repeated spaces
      // are skipped. Each data line appends to earlier ones.
      while (at < value.size()) {
        const std::size_t next = std::min(value.find(' ', at), value.size());
        if (next > at) {
          const std::uint64_t b = number(line, "0x" + value.substr(at, next - at));
          if (b > 0xFF)
            failAt(line, "not a byte: " + value.substr(at, next - at));
          e.data.push_back(static_cast<std::uint8_t>(b));
        }
        at = next + 1;
      }
    } else if (key == "data-text") {
      // The raw bytes of the value are added, with no escapes and no terminator.
      e.data.insert(e.data.end(), value.begin(), value.end());
    } else {
      failAt(line, "unknown event key " + key);
    }
  }
  // Input that ends inside an event is an error, and that event is not emitted.
  if (inEvent)
    failAt(line, "event without \"end\"");
  return result;
}

} // namespace quillmark
