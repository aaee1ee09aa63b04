// JSON text of the dump tool: escapes, numbers and the record line.
#include "JsonWriter.h"

#include <gtest/gtest.h>

#include <charconv>

namespace quillmark {
namespace {

// Starts from an empty string, so the expected values below include the surrounding quotes that
// appendJsonString writes.
std::string json(const std::u16string &text) {
  std::string out;
  appendJsonString(out, text);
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
  for (const Case &c : cases)
    EXPECT_EQ(json(c.text), c.expected);
}

// Each value must parse back bit-equal with from_chars and use only digits, '.', 'e' and '-', so
// no '+' exponent sign and no spaces.
TEST(JsonWriterTest, NumbersRoundTripWithFullPrecision) {
  for (double value :
       {25569.0, 25569.0 + 86399.0 / 86400.0, 40238.71150462963, 0.1, 50424.176469907406, 1e-7}) {
    std::string out;
    appendJsonNumber(out, value);
    double back = 0;
    std::from_chars(out.data(), out.data() + out.size(), back);
    EXPECT_EQ(back, value) << out;
    EXPECT_EQ(out.find_first_not_of("0123456789.e-"), std::string::npos) << out;
  }
  // A whole number is written without a fractional part or exponent.
  std::string out;
  appendJsonNumber(out, 25569.0);
  EXPECT_EQ(out, "25569");
}

// Fixed key order: EventType and EventID are bare numbers and the rest are strings. The line ends
// in a newline; etAuditFailure is written as 4.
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
  appendRecordJson(out, r);
  EXPECT_EQ(out, "{\"EventType\":4,\"DateTime\":25569.5,\"Source\":\"Src\",\"Category\":\"0\","
                 "\"EventID\":65535,\"Username\":\"S-1-5-18\",\"Domain\":\"NT\","
                 "\"Computer\":\"PC\",\"Description\":\"line1\\u000dline2\","
                 "\"BinaryData\":\"41,FF\",\"CharData\":\"A,\xC3\xBF\"}\n");
}

} // namespace
} // namespace quillmark
