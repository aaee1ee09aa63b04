// JSON text of the dump tool: escapes, numbers and the record line.
#include "JsonWriter.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <iterator>
#include <random>

namespace quillmark {
namespace {

// Tests the dump tool's JSON text: strings escaped into UTF-8, numbers written so they read back
// exactly, and one record written as a single-line object. The json helper runs appendJsonString
// into an OutputBuffer over a string sink and drains it before returning, so each check sees the
// whole text. Strings are checked two ways: against fixed cases, and against referenceJson, a
// unit-by-unit escaper, over random texts whose lengths sit around 8, 16 and 16384 units. The
// record test pins the order of the keys, the form of each value and the closing newline.
std::string json(const std::u16string &text) {
  std::string out;
  OutputBuffer buffer(stringSink(out), 64);
  appendJsonString(buffer, text);
  buffer.drain();
  return out;
}

TEST(JsonWriterTest, StringsAreUtf8WithEscapes) {
  struct Case {
    std::u16string text;
    std::string expected;
  } cases[] = {
      {u"plain", "\"plain\""},
      {u"quote \" backslash \\ slash /", "\"quote \\\" backslash \\\\ slash /\""},
      {u"a\rb\nc\td", "\"a\\u000db\\u000ac\\u0009d\""},
      {std::u16string(1, u'\0'), "\"\\u0000\""},
      {u"\u007F\u0080\u009F\u00A0", "\"\\u007f\\u0080\\u009f\xC2\xA0\""},
      {u"\u00FF\u20AC", "\"\xC3\xBF\xE2\x82\xAC\""},
      {u"\U0001F600", "\"\xF0\x9F\x98\x80\""},
      {std::u16string{char16_t(0xD800), u'x'}, "\"\\ud800x\""},
      {std::u16string{u'x', char16_t(0xDFFF)}, "\"x\\udfff\""},
      {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\"\\udc00\\ud800\""},
  };
  // Each case runs through a fresh buffer, so no case depends on another's leftover state.
  for (const Case &c : cases)
    EXPECT_EQ(json(c.text), c.expected);
}

// The escaping one unit at a time, as plainly as it can be written.
std::string referenceJson(const std::u16string &text) {
  std::string out = "\"";
  char hex[8];
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // A high surrogate counts as paired only when a low surrogate follows it; a low surrogate on
    // its own, or one before a high, never pairs.
    const bool pairs = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                       text[i + 1] <= 0xDFFF;
    if (c == u'"' || c == u'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0xD800 && c <= 0xDFFF && !pairs)) {
      std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(c));
      out += hex;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // Two bytes: for U+00FF, 0xC0 | (0xFF >> 6) gives 0xC3 and 0x80 | 0x3F gives 0xBF.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (pairs) {
      // Also steps past the low half. For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 gives 0x1F600,
      // written as F0 9F 98 80.
      const std::uint32_t cp = 0x10000 + ((c - 0xD800u) << 10) + (text[++i] - 0xDC00u);
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      // The rest of the 16-bit range takes three bytes, as U+20AC becomes E2 82 AC.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out + "\"";
}

// Plain runs, escapes and surrogates at every position of the blocks the writer takes at once,
// and strings longer than the pieces a long string is converted in, with a pair across each
// piece's end.
TEST(JsonWriterTest, LongAndMixedStringsMatchUnitByUnitEscaping) {
  // A fixed seed makes every run draw the same texts, so a failure repeats.
  std::mt19937 random(15);
  // The specials sit on the edges of each escape and UTF-8 length range, plus both surrogate
  // halves.
  const char16_t specials[] = {u'"',  u'\\',  u'\r',  u'\n',  0x7F,   0x9F,   0xA0,  0x7FF,
                               0x800, 0xFFFF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, u'\0', u'~'};
  for (const std::size_t length :
       {1u, 7u, 8u, 9u, 15u, 16u, 17u, 100u, 16383u, 16384u, 16385u, 40000u}) {
    // Density is the percent chance that a unit is special; 0 gives printable ASCII only.
    for (int density : {0, 1, 10, 60}) {
      std::u16string text(length, u'a');
      for (std::size_t i = 0; i < length; ++i) {
        if (static_cast<int>(random() % 100) < density)
          text[i] = specials[random() % std::size(specials)];
        else
          text[i] = static_cast<char16_t>(0x20 + random() % 0x5F);
      }
      EXPECT_EQ(json(text), referenceJson(text)) << length << " " << density;
    }
  }
  // A pair whose high half ends a piece, and pairs on every offset around the piece's end.
  for (std::size_t at = 16370; at < 16390; ++at) {
    std::u16string text(40000, u'x');
    text[at] = 0xD83D;
    text[at + 1] = 0xDE00;
    text[at + 3] = 0xD800;
    EXPECT_EQ(json(text), referenceJson(text)) << at;
  }
}

// Each value must read back unchanged, and the text must use only digits, '.', 'e' and '-', with
// no '+', spaces or words such as inf.
TEST(JsonWriterTest, NumbersRoundTripWithFullPrecision) {
  for (double value :
       {25569.0, 25569.0 + 86399.0 / 86400.0, 40238.71150462963, 0.1, 50424.176469907406, 1e-7}) {
    std::string out;
    OutputBuffer buffer(stringSink(out));
    appendJsonNumber(buffer, value);
    buffer.drain();
    double back = 0;
    // from_chars leaves back at 0 if nothing parses, so a bad text fails the equality below.
    std::from_chars(out.data(), out.data() + out.size(), back);
    EXPECT_EQ(back, value) << out;
    EXPECT_EQ(out.find_first_not_of("0123456789.e-"), std::string::npos) << out;
  }
  std::string out;
  OutputBuffer buffer(stringSink(out));
  // A whole-number value prints with no fraction or exponent.
  appendJsonNumber(buffer, 25569.0);
  buffer.drain();
  EXPECT_EQ(out, "25569");
}

// Every key appears once in this order; EventType and EventID are bare numbers, and the line ends
// with a newline.
TEST(JsonWriterTest, RecordLineHasEveryKeyInOrder) {
  TLogRecord r;
  r.EventType = etAuditFailure;
  r.DateTime = 25569.5;
  r.Source = u"Src";
  r.Category = u"0";
  r.EventID = 65535;
  r.Username = u"S-1-5-18";
  r.Domain = u"NT";
  r.Computer = u"PC";
  r.Description = u"line1\rline2";
  r.BinaryData = u"41,FF";
  r.CharData = u"A,\u00FF";
  std::string out;
  OutputBuffer buffer(stringSink(out));
  appendRecordJson(buffer, r);
  buffer.drain();
  // The carriage return in Description is escaped, and the byte 0xFF in CharData comes out as its
  // two UTF-8 bytes.
  EXPECT_EQ(out, "{\"EventType\":4,\"DateTime\":25569.5,\"Source\":\"Src\",\"Category\":\"0\","
                 "\"EventID\":65535,\"Username\":\"S-1-5-18\",\"Domain\":\"NT\","
                 "\"Computer\":\"PC\",\"Description\":\"line1\\u000dline2\","
                 "\"BinaryData\":\"41,FF\",\"CharData\":\"A,\xC3\xBF\"}\n");
}

} // namespace
} // namespace quillmark
