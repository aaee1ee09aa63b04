/*
 * Checks that EventListWriter turns a grid into UTF-16 bytes: a leading byte order mark, one
 * CRLF-ended line per row, and fields joined by the separator. Every chunk the writer hands to its
 * sink is gathered into one byte vector and compared. appendField is tested on its own for quoting
 * and line-break replacement. Other tests cover the empty grid, a single column, every column and
 * row in order, other separators with big-endian output, refusal of ANSI, and a field far longer
 * than one chunk.
 */
#include "eventfile/EventListWriter.h"
#include "grid/EventGridColumns.h"
#include "grid/EventRowFiller.h"

#include "EventFileTestSupport.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using test::Bytes;
using test::utf16le;

// The sink may be called any number of times; each call's bytes are appended in order, so the
// vector ends up holding the whole file.
Bytes writeToMemory(const TEventGrid &grid, char16_t separator = u',',
                    char16_t multiLineSeparator = u'|', TEncodingKind encoding = ekUnicode) {
  Bytes bytes;
  EventListWriter writer(separator, multiLineSeparator, encoding);
  writer.write(grid, [&bytes](const void *data, std::size_t size) {
    const auto *begin = static_cast<const std::uint8_t *>(data);
    bytes.insert(bytes.end(), begin, begin + size);
  });
  return bytes;
}

TEST(EventListWriterTest, WorkedExampleMatchesByteForByte) {
  // Pins day/month/year and 24-hour time so the date field's text is fixed.
  test::PinnedFormats formats;
  TEventGrid grid(eventGridColumns());
  appendEventRow(grid, test::workedExampleRecord());

  const Bytes bytes = writeToMemory(grid);
  Bytes expected = utf16le(u"1,14/03/2020 09:15:02,Disk,Sample,1001,,HOST1,"
                           u"\"Service started, state \"\"running\"\".|Second line.\"\r\n");
  EXPECT_EQ(bytes, expected);
  // The mark FF FE, then "1,14/03" as little-endian unit pairs, checked byte by byte independently
  // of utf16le.
  const Bytes head = {0xFF, 0xFE, 0x31, 0x00, 0x2C, 0x00, 0x31, 0x00,
                      0x34, 0x00, 0x2F, 0x00, 0x30, 0x00, 0x33, 0x00};
  ASSERT_GE(bytes.size(), head.size());
  EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
  // The file ends with CR LF as two little-endian units.
  EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()), (Bytes{0x0D, 0x00, 0x0A, 0x00}));
}

TEST(EventListWriterTest, FieldEncodingQuotesOnlyForSeparatorOrQuote) {
  struct Case {
    std::u16string text;
    std::u16string field;
  };
  // Only the separator or a quote causes quoting, and every quote inside is doubled; blanks and
  // tabs are kept. Each CRLF, lone CR and lone LF becomes one mark, so "\r\r\n\n" (CR, CRLF, LF)
  // gives three. A '|' already in the text is written unchanged.
  const Case cases[] = {
      {u"", u""},
      {u"plain text", u"plain text"},
      {u"  padded\t", u"  padded\t"},
      {u",", u"\",\""},
      {u"a,b", u"\"a,b\""},
      {u"\"", u"\"\"\"\""},
      {u"\"word\"", u"\"\"\"word\"\"\""},
      {u"say \"hi\"", u"\"say \"\"hi\"\"\""},
      {u"a|b", u"a|b"},
      {u"line1\r\nline2", u"line1|line2"},
      {u"lone\rcarriage", u"lone|carriage"},
      // A lone LF is a line break of its own and keeps the texts on both sides apart.
      {u"lone\nfeed", u"lone|feed"},
      {u"\n\nx", u"||x"},
      {u"\r\r\n\n", u"|||"},
      {u"\n\r", u"||"},
      {u"trailing\r\n", u"trailing|"},
      {u"a,\r\nb\"", u"\"a,|b\"\"\""},
      {u"\U0001F600 smile", u"\U0001F600 smile"},
  };
  for (const Case &c : cases) {
    // The "#" prefix shows that appendField adds to what out already holds rather than replacing
    // it.
    std::u16string out = u"#";
    EventListWriter::appendField(out, c.text, u',', u'|');
    EXPECT_EQ(out, u"#" + c.field) << std::string(c.field.begin(), c.field.end());
  }
}

TEST(EventListWriterTest, EmptyGridIsJustTheMark) {
  TEventGrid grid(eventGridColumns());
  EXPECT_EQ(writeToMemory(grid), (Bytes{0xFF, 0xFE}));
  // An empty grid is only the mark, in the byte order of the chosen encoding.
  EXPECT_EQ(writeToMemory(grid, u',', u'|', ekUnicodeBigEndian), (Bytes{0xFE, 0xFF}));
}

TEST(EventListWriterTest, OneColumnHasNoSeparator) {
  TEventGrid grid;
  grid.addColumn({u"colOnly", ctString, u"", 10, true, stAlphabetic, u""});
  grid.AddRow(2);
  grid.SetCells(0, 0, u"a");
  grid.SetCells(0, 1, u"b,c");
  // With one column no separator is written; every row still ends in CRLF, and "b,c" is quoted for
  // its comma.
  EXPECT_EQ(writeToMemory(grid), utf16le(u"a\r\n\"b,c\"\r\n"));
}

TEST(EventListWriterTest, HiddenColumnsAndEveryRowAreWrittenInOrder) {
  TEventGrid grid(eventGridColumns());
  grid.AddRow(2);
  grid.SetCells(colDetails, 0, u"hidden one");
  grid.SetCells(colStatus, 1, u"-3");
  grid.SetCells(colUser, 1, u"S-1-5-18");
  // A new row's status cell reads "0" and its other cells are empty. colDetails comes out as the
  // eighth field and colUser as the sixth.
  EXPECT_EQ(writeToMemory(grid), utf16le(u"0,,,,,,,hidden one\r\n-3,,,,,S-1-5-18,,\r\n"));
}

TEST(EventListWriterTest, OtherSeparatorsAndBigEndianUnits) {
  TEventGrid grid;
  grid.addColumn({u"a", ctInteger, u"", 10, true, stNumeric, u""});
  grid.addColumn({u"b", ctString, u"", 10, true, stAlphabetic, u""});
  grid.AddRow();
  grid.SetCells(0, 0, u"7");
  grid.SetCells(1, 0, u"x;y,z|\r\n\u0100");
  // With ';' as separator, the text is quoted because of its ';', while ',' and '|' need nothing;
  // CRLF becomes '~'.
  EXPECT_EQ(writeToMemory(grid, u';', u'~'), utf16le(u"7;\"x;y,z|~\u0100\"\r\n"));
  EXPECT_EQ(writeToMemory(grid, u';', u'~', ekUnicodeBigEndian),
            test::utf16be(u"7;\"x;y,z|~\u0100\"\r\n"));
  // A separator among the digits still quotes the number.
  EXPECT_EQ(writeToMemory(grid, u'7', u'|'), utf16le(u"\"7\"7x;y,z||\u0100\r\n"));
}

TEST(EventListWriterTest, AnsiIsNotOffered) {
  // The constructor itself throws for ekAnsi.
  EXPECT_THROW(EventListWriter(u',', u'|', ekAnsi), std::invalid_argument);
}

TEST(EventListWriterTest, LongFieldsLargerThanTheBufferArriveWhole) {
  TEventGrid grid(eventGridColumns());
  grid.AddRow(3);
  // A single field of 700000 units, far more than one chunk handed to the sink.
  const std::u16string big(700000, u'q');
  grid.SetCells(colDetails, 1, big + u"\"");
  const Bytes bytes = writeToMemory(grid);
  const Bytes expected = utf16le(u"0,,,,,,,\r\n0,,,,,,,\"" + big + u"\"\"\"\r\n0,,,,,,,\r\n");
  EXPECT_EQ(bytes.size(), expected.size());
  // The sizes are compared first to give a short message; EXPECT_TRUE on == keeps a failure from
  // printing megabytes of bytes.
  EXPECT_TRUE(bytes == expected);
}

} // namespace
} // namespace quillmark
