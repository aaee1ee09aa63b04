// The filter box's text to a filter query.
#include "filter/FilterParser.h"

#include "eventfile/DateTimeTextParser.h"
#include "platform/AsciiCase.h"
#include "platform/CivilTime.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace quillmark {

namespace {

// Control characters count as blanks too, matching Trim.
bool isBlank(char16_t c) {
  return c <= 0x20;
}

bool isAsciiLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// Widens each char to one unit; it is only given ASCII literals here.
std::u16string ascii16(std::string_view text) {
  return {text.begin(), text.end()};
}

// One piece of the text: a term (name:value) or a plain word.
struct Piece {
  // Views into the text given to Splitter, so a Piece must not outlive that text.
  std::u16string_view name; // empty for a plain word
  std::u16string value;     // unquoted
};

// Splits the text at blanks into pieces, a quoted value or word taken whole.
class Splitter {
public:
  explicit Splitter(std::u16string_view text) : text_(text) {}

  // The next piece; false at the end of the text. A quote that is not closed, or a closing
  // quote with more text after it, sets failed() and the reason in error; piece.name is then
  // already set, so the caller knows whether a term was meant.
  bool next(Piece &piece, std::u16string &error) {
    while (at_ < text_.size() && isBlank(text_[at_]))
      ++at_;
    if (at_ == text_.size())
      return false;
    const std::size_t start = at_;
    piece = Piece();
    std::size_t nameEnd = at_;
    while (nameEnd < text_.size() && isAsciiLetter(text_[nameEnd]))
      ++nameEnd;
    // A name needs at least one ASCII letter directly followed by ':'. So "id:4624" gives name
    // "id" and value "4624". "12:30" and ":x" stay plain words, because digits are not letters and
    // an empty run is no name.
    if (nameEnd > at_ && nameEnd < text_.size() && text_[nameEnd] == u':') {
      piece.name = text_.substr(at_, nameEnd - at_);
      at_ = nameEnd + 1;
    }
    // Only a quote at the start of the value opens a quoted value; a quote later in a word is kept
    // as a literal character.
    if (at_ < text_.size() && text_[at_] == u'"') {
      if (!readQuoted(piece.value)) {
        error = u"the quote opened in " + std::u16string(text_.substr(start)) + u" is not closed";
        failed_ = true;
        return true;
      }
      if (at_ < text_.size() && !isBlank(text_[at_])) {
        // Moves to the end of the offending word so the error quotes all of it, for example "a"b.
        while (at_ < text_.size() && !isBlank(text_[at_]))
          ++at_;
        error = u"a blank must follow the closing quote in " +
                std::u16string(text_.substr(start, at_ - start));
        failed_ = true;
        return true;
      }
    } else {
      const std::size_t valueStart = at_;
      while (at_ < text_.size() && !isBlank(text_[at_]))
        ++at_;
      piece.value = text_.substr(valueStart, at_ - valueStart);
    }
    return true;
  }

  bool failed() const { return failed_; }

private:
  // Reads from the opening quote through the closing one; "" stands for one quote.
  bool readQuoted(std::u16string &value) {
    // Skips the opening quote.
    ++at_;
    while (at_ < text_.size()) {
      if (text_[at_] == u'"') {
        // Two quotes in a row inside a quoted value stand for one quote and do not close it.
        if (at_ + 1 < text_.size() && text_[at_ + 1] == u'"') {
          value += u'"';
          at_ += 2;
          continue;
        }
        ++at_;
        return true;
      }
      value += text_[at_++];
    }
    // The text ended before a closing quote.
    return false;
  }

  std::u16string_view text_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

// Digits only, up to the largest event number.
std::optional<std::uint32_t> readNumber(std::u16string_view text) {
  // More than ten digits is refused before accumulating, so the 64-bit sum cannot overflow. The
  // limit check then refuses values such as 4294967296.
  if (text.empty() || text.size() > 10)
    return std::nullopt;
  std::uint64_t value = 0;
  for (const char16_t c : text) {
    if (!isDigit(c))
      return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - u'0');
  }
  if (value > std::numeric_limits<std::uint32_t>::max())
    return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// The comma-separated items of a value; an empty item stays as one, to be refused.
std::vector<std::u16string_view> commaItems(std::u16string_view value) {
  // Splitting "1,,2" gives "1", "" and "2". A trailing comma gives a trailing empty item, and an
  // empty value gives one empty item.
  std::vector<std::u16string_view> items;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = value.find(u',', start);
    items.push_back(
        value.substr(start, comma == std::u16string_view::npos ? comma : comma - start));
    if (comma == std::u16string_view::npos)
      return items;
    start = comma + 1;
  }
}

bool readIds(std::u16string_view value, std::vector<FilterQuery::IdRange> &ranges,
             std::u16string &why) {
  for (const std::u16string_view item : commaItems(value)) {
    const std::size_t dash = item.find(u'-');
    // For "4000-4999" first is 4000 and last is 4999. With no dash, both are the same number.
    // "5-", "-5" and "1-2-3" fail because one side is empty or is not all digits.
    const auto first = readNumber(item.substr(0, dash));
    const auto last = dash == std::u16string_view::npos ? first : readNumber(item.substr(dash + 1));
    if (!first || !last) {
      why = u"\"" + std::u16string(item) +
            u"\" is not an event number or a range of them (4624, 4000-4999)";
      return false;
    }
    if (*first > *last) {
      why = u"the range \"" + std::u16string(item) + u"\" ends before it starts";
      return false;
    }
    // Ranges from one id: term are alternatives; the query needs the event to fall in one of them.
    ranges.push_back({*first, *last});
  }
  return true;
}

bool readTypes(std::u16string_view value, std::uint8_t &bits, std::u16string &why) {
  static constexpr std::string_view kNames[] = {"error", "warning", "information", "audit-success",
                                                "audit-failure"};
  // The bit is the name's position in kNames, so "error,warning" gives 0x03 and all five give
  // 0x1F. A repeated name just sets its bit again.
  bits = 0;
  for (const std::u16string_view item : commaItems(value)) {
    bool known = false;
    for (std::size_t type = 0; type < std::size(kNames); ++type)
      if (ascii::sameText(item, ascii16(kNames[type]))) {
        bits = static_cast<std::uint8_t>(bits | 1u << type);
        known = true;
      }
    if (!known) {
      why = u"\"" + std::u16string(item) +
            u"\" is not an event type (error, warning, information, audit-success, "
            u"audit-failure)";
      return false;
    }
  }
  return true;
}

// Reads count digits at text[at]; advances at.
std::optional<int> digitsAt(std::u16string_view text, std::size_t &at, std::size_t count) {
  // This check only holds while at never exceeds the size; callers only advance at after a match,
  // so it doesn't.
  if (text.size() - at < count)
    return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!isDigit(text[at + i]))
      return std::nullopt;
    value = value * 10 + (text[at + i] - u'0');
  }
  at += count;
  return value;
}

bool expect(std::u16string_view text, std::size_t &at, char16_t c) {
  if (at < text.size() && text[at] == c) {
    ++at;
    return true;
  }
  return false;
}

enum class IsoResult { NotIso, Moment, Zoned };

// YYYY-MM-DD, then optionally T (or a blank) and hh:mm, :ss, .fff. A text in that shape with a
// wrong field (month 13, 25 o'clock) is NotIso too, so the reason names the accepted forms.
IsoResult readIso(std::u16string_view text, std::int64_t &moment) {
  std::size_t at = 0;
  const auto year = digitsAt(text, at, 4);
  if (!year || !expect(text, at, u'-'))
    return IsoResult::NotIso;
  const auto month = digitsAt(text, at, 2);
  if (!month || !expect(text, at, u'-'))
    return IsoResult::NotIso;
  const auto day = digitsAt(text, at, 2);
  // The day is checked against the month's length, so a 29 February outside a leap year is NotIso
  // and goes on to the regional parse.
  if (!day || *year < 1 || *month < 1 || *month > 12 || *day < 1 ||
      *day > daysInMonth(*year, *month))
    return IsoResult::NotIso;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  // A blank separator can only arrive inside a quoted value, since Splitter splits at blanks.
  if (at < text.size() && (text[at] == u'T' || text[at] == u't' || text[at] == u' ')) {
    ++at;
    const auto h = digitsAt(text, at, 2);
    if (!h || !expect(text, at, u':'))
      return IsoResult::NotIso;
    const auto m = digitsAt(text, at, 2);
    if (!m || *h > 23 || *m > 59)
      return IsoResult::NotIso;
    hour = *h;
    minute = *m;
    // Seconds are optional, and milliseconds come only after seconds and take exactly three
    // digits.
    if (expect(text, at, u':')) {
      const auto s = digitsAt(text, at, 2);
      if (!s || *s > 59)
        return IsoResult::NotIso;
      second = *s;
      if (expect(text, at, u'.')) {
        const auto ms = digitsAt(text, at, 3);
        if (!ms)
          return IsoResult::NotIso;
        millisecond = *ms;
      }
    }
  }
  // A zone suffix is reported on its own, so the reason says that zones are refused rather than
  // that the text is unreadable.
  if (at < text.size() &&
      (text[at] == u'Z' || text[at] == u'z' || text[at] == u'+' || text[at] == u'-'))
    return IsoResult::Zoned;
  if (at != text.size())
    return IsoResult::NotIso;
  const std::int64_t days =
      daysFromCivil(*year, *month, *day) + static_cast<std::int64_t>(kUnixEpochDateTime);
  // Whole days times kMsPerDay plus the time of day in milliseconds is the same form timeOf
  // builds. For example, 08:00 adds 28,800,000.
  moment =
      days * kMsPerDay + ((hour * 60 + minute) * 60 + second) * std::int64_t{1000} + millisecond;
  return IsoResult::Moment;
}

class Parser {
public:
  explicit Parser(const RegionalFormats &formats) : formats_(formats) {}

  bool readMoment(std::u16string_view value, std::int64_t &moment, std::u16string &why) {
    switch (readIso(value, moment)) {
    case IsoResult::Moment:
      return true;
    case IsoResult::Zoned:
      why = u"\"" + std::u16string(value) +
            u"\": a time zone cannot be given; times are compared as the list shows them";
      return false;
    case IsoResult::NotIso:
      break;
    }
    // Built once per Parser, which means once per parseFilter call, and shared by after: and
    // before:.
    if (!dates_)
      dates_ = std::make_unique<DateTimeTextParser>(formats_);
    // Either the regional parse or timeOf (for example, a year outside 1 to 9999) can fail; both
    // end with the same reason.
    if (const auto shown = dates_->parse(value))
      if (const auto time = FilterQuery::timeOf(*shown)) {
        moment = *time;
        return true;
      }
    why = u"\"" + std::u16string(value) +
          u"\" is not a date or a date and time as the list shows them, nor ISO 8601 "
          u"(2026-12-01, 2026-12-01T08:00)";
    return false;
  }

  // Adds the term to the query; false with the reason when its value cannot be read.
  bool addTerm(const Piece &piece, FilterQuery &query, std::u16string &why) {
    static constexpr struct {
      std::string_view name;
      FilterQuery::Field field;
    } kTextTerms[] = {{"text", FilterQuery::Field::Description},
                      {"user", FilterQuery::Field::User},
                      {"computer", FilterQuery::Field::Computer},
                      {"category", FilterQuery::Field::Category},
                      {"source", FilterQuery::Field::Source}};
    const auto is = [&](std::string_view name) {
      return ascii::sameText(piece.name, ascii16(name));
    };
    // The name is checked before the value, so "foo:" reports an unknown term rather than a
    // missing value.
    const bool known = is("id") || is("type") || is("after") || is("before") ||
                       std::any_of(std::begin(kTextTerms), std::end(kTextTerms),
                                   [&](const auto &term) { return is(term.name); });
    if (!known) {
      why = u"\"" + std::u16string(piece.name) +
            u":\" is not a term (id, type, after, before, text, user, computer, category, "
            u"source)";
      return false;
    }
    // Catches both "id:" and id:"" (an empty quoted value).
    if (piece.value.empty()) {
      why = u"\"" + std::u16string(piece.name) + u":\" needs a value";
      return false;
    }
    if (is("id")) {
      std::vector<FilterQuery::IdRange> ranges;
      if (!readIds(piece.value, ranges, why))
        return false;
      query.addIds(std::move(ranges));
      return true;
    }
    if (is("type")) {
      std::uint8_t bits = 0;
      if (!readTypes(piece.value, bits, why))
        return false;
      query.addTypes(bits);
      return true;
    }
    if (is("after") || is("before")) {
      std::int64_t moment = 0;
      if (!readMoment(piece.value, moment, why))
        return false;
      if (is("after"))
        query.addAfter(moment);
      else
        query.addBefore(moment);
      return true;
    }
    // Several terms on one field each add a test, and all must hold.
    for (const auto &term : kTextTerms)
      if (is(term.name))
        query.addContains(term.field, piece.value);
    return true;
  }

private:
  const RegionalFormats &formats_;
  std::unique_ptr<DateTimeTextParser> dates_; // learnt from the formats only when needed
};

} // namespace

FilterQuery parseFilter(std::u16string_view text, const RegionalFormats &formats) {
  FilterQuery query;
  std::vector<Piece> pieces;
  std::u16string error;
  Splitter splitter(text);
  Piece piece;
  bool anyTerm = false;
  // next() returns true even on failure, with piece.name already set, so a broken term still
  // counts toward anyTerm before the loop stops.
  while (splitter.next(piece, error)) {
    anyTerm = anyTerm || !piece.name.empty();
    if (splitter.failed())
      break;
    pieces.push_back(piece);
  }
  // With no term, even a broken quote such as "abc is kept as it stands, quote included, as one
  // source test.
  if (!anyTerm) {
    // No term at all (a quote not closed included): the text as it is, as the source filter
    // has always taken it.
    if (!text.empty())
      query.addContains(FilterQuery::Field::Source, text);
    return query;
  }
  // A split failure after a term was seen fails the whole query.
  if (splitter.failed()) {
    query.fail(error);
    return query;
  }
  Parser parser(formats);
  std::u16string plain;
  for (const Piece &each : pieces) {
    // Plain words are joined by one blank and lose their quotes. For example, id:1 foo  bar tests
    // the source for "foo bar".
    if (each.name.empty()) {
      if (!plain.empty())
        plain += u' ';
      plain += each.value;
      continue;
    }
    std::u16string why;
    if (!parser.addTerm(each, query, why)) {
      // fail() drops every term added so far, so the first bad term decides the whole result.
      query.fail(why);
      return query;
    }
  }
  if (!plain.empty())
    query.addContains(FilterQuery::Field::Source, plain);
  return query;
}

FilterQuery parseFilter(std::u16string_view text) {
  // Dereferences regionalFormats() without a null check.
  return parseFilter(text, *regionalFormats());
}

} // namespace quillmark
