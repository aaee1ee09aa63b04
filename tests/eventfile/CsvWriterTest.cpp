// Events as CSV: quoting of fields, ISO 8601 dates in UTC and local time, and whole files.
#include "eventfile/CsvWriter.h"

#include "EventFileTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace quillmark {
namespace {

using test::encodeDateTime;

// A field is quoted only when it holds a comma, a double quote, CR or LF, each inner quote
// doubled, so a lone quote becomes four; blanks, semicolons and UTF-8 bytes pass unchanged.
TEST(CsvWriterTest, FieldsWithCommaQuoteOrLineBreakAreQuotedWithQuotesDoubled) {
  const struct {
    const char *field;
    const char *written;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {" blanks stay ", " blanks stay "},
      {"semi;colon", "semi;colon"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"line\r\nbreak", "\"line\r\nbreak\""},
      {"only\nfeed", "\"only\nfeed\""},
      {"only\rreturn", "\"only\rreturn\""},
      {"\xC3\x84rger, \xE2\x82\xAC", "\"\xC3\x84rger, \xE2\x82\xAC\""},
  };
  for (const auto &each : cases)
    EXPECT_EQ(csvField(each.field), each.written) << each.field;
}

TEST(CsvWriterTest, DatesAreIso8601WithTheirZone) {
  using Zone = CsvWriter::Zone;
  const DayCount morning = encodeDateTime(2026, 12, 1, 8, 0, 5);
  // Utc ends in Z; Local with no offset writes no suffix, and an offset in minutes east is written
  // as signed hours and minutes, so 60 gives +01:00 and -330 gives -05:30.
  EXPECT_EQ(isoDateTime(morning, Zone::Utc, std::nullopt), "2026-12-01T08:00:05Z");
  EXPECT_EQ(isoDateTime(morning, Zone::Local, std::nullopt), "2026-12-01T08:00:05");
  EXPECT_EQ(isoDateTime(morning, Zone::Local, 60), "2026-12-01T08:00:05+01:00");
  EXPECT_EQ(isoDateTime(morning, Zone::Local, -330), "2026-12-01T08:00:05-05:30");
  EXPECT_EQ(isoDateTime(morning, Zone::Local, 0), "2026-12-01T08:00:05+00:00");
  EXPECT_EQ(isoDateTime(encodeDateTime(2026, 12, 1), Zone::Utc, std::nullopt),
            "2026-12-01T00:00:00Z");
  // Milliseconds are written only in this case, where they are nonzero.
  EXPECT_EQ(isoDateTime(encodeDateTime(2024, 2, 29, 23, 59, 59, 250), Zone::Utc, std::nullopt),
            "2024-02-29T23:59:59.250Z");
  // -1.25 counts one whole day back to 29 December 1899 and then a quarter day forward, giving
  // 06:00.
  EXPECT_EQ(isoDateTime(-1.25, Zone::Utc, std::nullopt), "1899-12-29T06:00:00Z");
  // A value that is no date, NaN here and 1e9 days below, writes an empty string rather than
  // failing.
  EXPECT_EQ(isoDateTime(std::numeric_limits<double>::quiet_NaN(), Zone::Utc, std::nullopt), "");
  EXPECT_EQ(isoDateTime(1e9, Zone::Local, 60), "");
}

TEST(CsvWriterTest, AFileIsAMarkAHeaderAndOneRowPerEvent) {
  std::string bytes;
  int blocks = 0;
  CsvWriter writer(
      [&](const char *data, std::size_t size) {
        bytes.append(data, size);
        ++blocks;
      },
      CsvWriter::Zone::Local);
  EXPECT_EQ(blocks, 0); // nothing goes out before finish or a full block
  // The 60 is the offset in minutes for this event's date; the second add passes none and its NaN
  // date leaves the Date column empty.
  writer.add({etAuditFailure, encodeDateTime(2026, 12, 1, 8), u"Security", u"Logon", 4625,
              u"\u00C4RGER\\alice", u"QM-ONE", u"Bad password,\r\nsaid \"no\"."},
             60);
  writer.add({etError, std::numeric_limits<double>::quiet_NaN(), u"", u"", 0, u"", u"", u""});
  writer.finish();
  // The output opens with a UTF-8 byte order mark, ends every line with CRLF, writes the type as a
  // word and the event id as a number even when it is 0.
  EXPECT_EQ(bytes, "\xEF\xBB\xBF"
                   "Type,Date,Source,Category,Event,User,Computer,Description\r\n"
                   "Audit Failure,2026-12-01T08:00:00+01:00,Security,Logon,4625,"
                   "\xC3\x84RGER\\alice,QM-ONE,\"Bad password,\r\nsaid \"\"no\"\".\"\r\n"
                   "Error,,,,0,,,\r\n");
}

TEST(CsvWriterTest, LargeOutputsGoOutInBlocksWithNothingLost) {
  std::string bytes;
  int blocks = 0;
  CsvWriter writer(
      [&](const char *data, std::size_t size) {
        bytes.append(data, size);
        ++blocks;
      },
      CsvWriter::Zone::Utc);
  // 300 rows of over 1000 bytes each force more than one call to the sink.
  const std::u16string description(1000, u'x');
  constexpr int kRows = 300;
  for (int i = 0; i < kRows; ++i)
    writer.add({etWarning, encodeDateTime(2026, 1, 1), u"S", u"C", static_cast<std::uint32_t>(i),
                u"U", u"M", description});
  writer.finish();
  EXPECT_GT(blocks, 1);
  // The descriptions hold no line break, so counting CRLF pairs gives the header plus one per row,
  // which shows no row is lost or split at a block border.
  std::size_t lines = 0;
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos;
       at = bytes.find("\r\n", at + 2))
    ++lines;
  EXPECT_EQ(lines, kRows + 1u);
  // Finding the last row whole shows finish() flushes the final partial block.
  EXPECT_NE(bytes.find("Warning,2026-01-01T00:00:00Z,S,C,299,U,M,xxx"), std::string::npos);
}

} // namespace
} // namespace quillmark
