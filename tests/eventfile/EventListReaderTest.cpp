/*
 * Feeds UTF-16 event list bytes into an EventListReader over a fresh event grid, then compares the
 * grid's rows and any conversion error text with expected outcomes. Each case in the table is
 * loaded with the whole input at once, then in small byte pieces, then copied into a reused unit
 * buffer. This checks that the result does not depend on where a feed call cuts the data. Further
 * tests cover big-endian input, chosen separators, the exact line length bound, and what a failing
 * field leaves in the grid.
 */
#include "eventfile/EventListReader.h"
#include "eventfile/ConversionError.h"
#include "grid/EventGridColumns.h"

#include "EventFileTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>

namespace quillmark {
namespace {

using test::Bytes;
using test::utf16le;
using Row = std::vector<std::u16string>;
using Rows = std::vector<Row>;

// Two outcomes are equal only when the rows match and the error text, or its absence, matches too.
struct Outcome {
  Rows rows;
  std::optional<std::u16string> error; // the conversion error's text, if one was raised
  bool operator==(const Outcome &) const = default;
};

std::string show(const std::u16string &text) {
  std::string out;
  for (const char16_t u : text) {
    if (u >= 0x20 && u < 0x7F) {
      out.push_back(static_cast<char>(u));
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(u));
      out += escaped;
    }
  }
  return out;
}

// gtest finds this PrintTo in the Outcome's own namespace and uses it whenever an expectation on
// an Outcome fails, printing one bracketed row per line.
void PrintTo(const Outcome &outcome, std::ostream *out) {
  for (const Row &row : outcome.rows) {
    *out << "\n  [";
    for (const auto &cell : row)
      *out << '"' << show(cell) << "\" ";
    *out << ']';
  }
  if (outcome.error)
    *out << "\n  error on '" << show(*outcome.error) << "'";
}

// How the bytes reach the reader: as bytes, or lying in a buffer of units (as a file is read).
enum class Feed { ByteBuffer, UnitBuffer };

// Loads bytes into a fresh event grid, handing them over in pieces of the given size.
Outcome load(const Bytes &bytes, std::int32_t startRow = 0, std::size_t piece = 0,
             char16_t separator = u',', char16_t multiLineSeparator = u'|',
             Feed feed = Feed::ByteBuffer) {
  TEventGrid grid(eventGridColumns());
  Outcome outcome;
  try {
    EventListReader reader(grid, separator, multiLineSeparator, startRow);
    // Piece zero means a single feed of everything: a size past the end makes the loop below run
    // once. An empty input runs it not at all, so only finish is called.
    if (piece == 0)
      piece = bytes.size() + 1;
    // Room for one piece as units: a piece of 3 bytes needs 2 units, which is 4 bytes. The same
    // buffer is overwritten for every piece, so the rows only come out right if the reader has
    // used each piece before the next feed.
    std::vector<char16_t> units(piece / 2 + 1);
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      const std::size_t size = std::min(piece, bytes.size() - at);
      if (feed == Feed::ByteBuffer) {
        reader.feed(bytes.data() + at, size);
      } else {
        std::memcpy(units.data(), bytes.data() + at, size);
        // The unit overload is given a byte count, so an odd piece hands over a unit with only its
        // first byte filled.
        reader.feed(units.data(), size);
      }
    }
    reader.finish();
  } catch (const ConversionError &error) {
    outcome.error = error.text();
  }
  // Rows are collected even after a ConversionError, so the rows stored before the failure are
  // part of the comparison.
  for (int r = 0; r < grid.RowCount(); ++r) {
    Row row;
    for (int c = 0; c < grid.columnCount(); ++c)
      row.push_back(grid.GetCells(c, r));
    outcome.rows.push_back(row);
  }
  return outcome;
}

// An event row from its first fields; the rest initial.
Row row(std::initializer_list<std::u16string> fields) {
  Row cells(fields);
  // Pads to eight cells. An empty list gets "0" first and all other padding is empty, so
  // row({u"2", u"a"}) gives "2", "a" and six empty cells.
  while (cells.size() < 8)
    cells.push_back(cells.empty() ? u"0" : u"");
  return cells;
}

// The row that a blank line, or a line whose number fails, leaves behind: status "0" and the rest
// empty.
const Row kInitialRow = row({u"0"});

struct ReaderCase {
  const char *name;
  Bytes bytes;
  // Passed to the reader as the count of leading lines to skip; skipped lines are not converted at
  // all, and a negative count skips nothing.
  std::int32_t startRow;
  Outcome expected;
};

std::vector<ReaderCase> readerCases() {
  // Among the cases: the seventh line ends in U+002C, a comma, so its last field is empty. A CR
  // not followed by LF is dropped even inside quotes, and fields past the eighth are dropped. A
  // quote after text is kept but still shields separators up to the next quote, which is dropped.
  // An LF ends a line even inside quotes, and a lone "" as the last line adds no row. Numbers are
  // stored as decimal text, so $10 becomes 16. Without a mark, eight-bit bytes pair into units
  // that hold no separator, so the whole line is one failing status field.
  return {
      {"WorkedExample",
       utf16le(u"1,14/03/2020 09:15:02,Disk,Sample,1001,,HOST1,"
               u"\"Service started, state \"\"running\"\".|Second line.\"\r\n"),
       0,
       {{row({u"1", u"14/03/2020 09:15:02", u"Disk", u"Sample", u"1001", u"", u"HOST1",
              u"Service started, state \"running\".\r\nSecond line."})},
        std::nullopt}},
      {"MarkOnly", {0xFF, 0xFE}, 0, {}},
      {"EmptyFile", {}, 0, {}},
      {"NoMarkIsLittleEndianFromTheFirstByte",
       utf16le(u"2,a\r\n", false),
       0,
       {{row({u"2", u"a"})}, std::nullopt}},
      // Units above U+00FF whose low or high byte is that of a separator, quote, CR or LF, in a
      // line long enough to be scanned many units at a time.
      {"UnitsSharingAByteWithMarksAreText",
       utf16le(u"1,\u012C\u2C2C\uFF0C\u0122\u220D\u0A0A\u017C\u010D\u7C7C\u2222"
               u"\uFF22\u0D0D\u010A\u8000\uFFFF\u0100\u2C00\u002C\r\n"),
       0,
       {{row({u"1",
              u"\u012C\u2C2C\uFF0C\u0122\u220D\u0A0A\u017C\u010D\u7C7C\u2222\uFF22\u0D0D"
              u"\u010A\u8000\uFFFF\u0100\u2C00",
              u""})},
        {}}},
      {"LfOnlyLines", utf16le(u"1,a\n2,b\n"), 0, {{row({u"1", u"a"}), row({u"2", u"b"})}, {}}},
      {"CrElsewhereIsDropped",
       utf16le(u"1,a\rb,\"c\r\"\r\r\n"),
       0,
       {{row({u"1", u"ab", u"c"})}, {}}},
      {"BlankLinesGiveInitialRows",
       utf16le(u"1,a\r\n\r\n\n3\r\n"),
       0,
       {{row({u"1", u"a"}), kInitialRow, kInitialRow, row({u"3"})}, {}}},
      {"ShortAndLongLines",
       utf16le(u"4,x\r\n1,2,3,4,5,6,7,8,9,10\r\n"),
       0,
       {{row({u"4", u"x"}), row({u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8"})}, {}}},
      {"UnbalancedQuoteSwallowsSeparators",
       utf16le(u"1,\"a,b,c\r\n2,d\r\n"),
       0,
       {{row({u"1", u"a,b,c"}), row({u"2", u"d"})}, {}}},
      {"QuoteAfterTextAlsoProtectsSeparators",
       utf16le(u"1,a\"b,c,d\"e,f\r\n"),
       0,
       {{row({u"1", u"a\"b,c,de", u"f"})}, {}}},
      {"QuotedTexts",
       utf16le(u"1,\"\"\"\",\"\"\"word\"\"\",\",\",\"say \"\"hi\"\"\",\"\"\r\n"),
       0,
       {{row({u"1", u"\"", u"\"word\"", u",", u"say \"hi\"", u""})}, {}}},
      {"LineBreakMarkAnywhere",
       utf16le(u"1,a|b,\"c|d\",|\r\n"),
       0,
       {{row({u"1", u"a\r\nb", u"c\r\nd", u"\r\n"})}, {}}},
      {"QuotedFieldIsCutAtLf",
       utf16le(u"1,\"x\n2,y\"\r\n"),
       0,
       {{row({u"1", u"x"}), row({u"2", u"y\""})}, {}}},
      {"LastLineWithoutLineEnd",
       utf16le(u"1,a\r\n2,b"),
       0,
       {{row({u"1", u"a"}), row({u"2", u"b"})}, {}}},
      {"LastLineOfOneField", utf16le(u"1,a\r\n5"), 0, {{row({u"1", u"a"}), row({u"5"})}, {}}},
      {"EmptyLastFieldAddsNothing", utf16le(u"1,a\r\n\"\""), 0, {{row({u"1", u"a"})}, {}}},
      {"OddByteAtTheEndIsIgnored",
       [] {
         auto b = utf16le(u"6,z");
         // One byte past the last whole unit; it forms no unit and is ignored.
         b.push_back(0x41);
         return b;
       }(),
       0,
       {{row({u"6", u"z"})}, {}}},
      {"BadIntegerStopsReading",
       utf16le(u"1,a\r\none,b\r\n3,c\r\n"),
       0,
       {{row({u"1", u"a"}), kInitialRow}, u"one"}},
      {"NumbersAreStoredWhateverTheirRange",
       utf16le(u"-5,a\r\n 99,b\r\n$10\r\n"),
       0,
       {{row({u"-5", u"a"}), row({u"99", u"b"}), row({u"16"})}, {}}},
      {"CaptionLineFailsAtOnce",
       utf16le(u"Status,Date,Category\r\n1,a\r\n"),
       0,
       {{kInitialRow}, u"Status"}},
      {"StartRowSkipsLinesEvenWithBadNumbers",
       utf16le(u"bad,1\r\nworse\r\n7,kept\r\n"),
       2,
       {{row({u"7", u"kept"})}, {}}},
      {"NegativeStartRowSkipsNothing",
       utf16le(u"1\r\n2\r\n"),
       -4,
       {{row({u"1"}), row({u"2"})}, {}}},
      {"EightBitFileIsOneFieldAndFails",
       {'1', ',', 'a', ',', 'b', '\r', '\n', '2'},
       0,
       {{kInitialRow},
        std::u16string{u'1' | (u',' << 8), u'a' | (u',' << 8), u'b' | (u'\r' << 8),
                       u'\n' | (u'2' << 8)}}},
  };
}

// Pieces of 1, 3 and 5 bytes split units and the FF FE mark across feed calls; pieces of 2 keep
// each unit whole.
TEST(EventListReaderTest, LoadsEveryCaseWhateverThePieceSize) {
  for (const ReaderCase &c : readerCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(load(c.bytes, c.startRow), c.expected);
    for (const std::size_t piece : {1u, 2u, 3u, 5u})
      EXPECT_EQ(load(c.bytes, c.startRow, piece), c.expected) << "pieces of " << piece;
  }
}

// Units taken where they lie give the rows the bytes give: in both byte orders, with pieces
// of an odd size that leave a byte waiting, and with the mark alone in the first piece.
TEST(EventListReaderTest, UnitsInPlaceLoadTheSameRowsAsBytes) {
  for (const ReaderCase &c : readerCases()) {
    SCOPED_TRACE(c.name);
    // A piece of 0 feeds everything from the unit buffer at once; 3 and 7 leave a byte waiting
    // between feeds.
    for (const std::size_t piece : {0u, 2u, 3u, 4u, 7u, 64u})
      EXPECT_EQ(load(c.bytes, c.startRow, piece, u',', u'|', Feed::UnitBuffer), c.expected)
          << "pieces of " << piece;
  }
  // An accented word, a surrogate pair, a quoted field with doubled quotes followed by a
  // line-break mark, and U+FEFF as a field of its own.
  const std::u16string text =
      u"2,\u00E9v\u00E9nement,\U0001F600,\"a,\"\"b\"\"\"|x\r\n1,,\uFEFF\r\n";
  const Outcome little = load(utf16le(text));
  // Two rows are required so that the comparisons below cannot pass on an empty outcome.
  ASSERT_EQ(little.rows.size(), 2u);
  for (const std::size_t piece : {0u, 2u, 5u})
    EXPECT_EQ(load(test::utf16be(text), 0, piece, u',', u'|', Feed::UnitBuffer), little);
}

TEST(EventListReaderTest, BigEndianTwinLoadsTheSameRows) {
  const std::u16string text =
      u"2,\u00E9v\u00E9nement \u4E2D\u6587,\U0001F600,\"a,\"\"b\"\"\",\u2028|x\r\n"
      u"1,\u0100\u01FF\uFFFD,\uFEFF\r\n";
  const Outcome little = load(utf16le(text));
  ASSERT_EQ(little.rows.size(), 2u);
  EXPECT_EQ(little.rows[0][1], u"\u00E9v\u00E9nement \u4E2D\u6587");
  // The surrogate pair comes through as its two units, in one field.
  EXPECT_EQ(little.rows[0][2], u"\U0001F600");
  // U+FEFF inside a line is text; only at the very start is it taken as the byte order mark.
  EXPECT_EQ(little.rows[1][2], u"\uFEFF");
  EXPECT_EQ(load(test::utf16be(text)), little);
  // Pieces of 3 bytes split big-endian units between feeds.
  EXPECT_EQ(load(test::utf16be(text), 0, 3), little);
}

TEST(EventListReaderTest, SeparatorAndLineBreakMarkAreParameters) {
  // With ';' and '~' as parameters, ',' and '|' are plain text and '~' becomes CRLF.
  const Outcome outcome = load(utf16le(u"1;a,b;c~d;e|f\r\n"), 0, 0, u';', u'~');
  EXPECT_EQ(outcome, (Outcome{{row({u"1", u"a,b", u"c\r\nd", u"e|f"})}, {}}));
}

// A line of exactly the bound is read however the buffers cut it; one unit more is refused,
// and the row it started is taken off again (the rows before it stay).
TEST(EventListReaderTest, TheLineBoundIsExactAndARefusedLineLeavesNoRow) {
  const std::size_t bound = EventListReader::kMaxLineUnits;
  struct Case {
    const char *what;
    std::size_t units;
    bool refused;
  };
  const Case cases[] = {
      {"exactly the bound", bound, false},
      {"one unit more", bound + 1, true},
  };
  for (const Case &c : cases) {
    // The line starts with U+FEFF as a unit, which the reader takes as the mark. Otherwise the
    // status field would fail to convert and the ConversionError would escape the test.
    std::u16string text = u"\uFEFF1,14/03/2020 09:15:02,Disk\r\n";
    // Short fields, past the grid's columns after the first few.
    for (std::size_t i = 0; i < c.units / 2; ++i)
      text += u"7,";
    // Half of c.units in "7," pairs plus a trailing 7 when c.units is odd gives exactly c.units
    // units before the CRLF; for example, 5 units make "7,7,7".
    if (c.units % 2 != 0)
      text += u'7';
    text += u"\r\n";
    TEventGrid grid(eventGridColumns());
    // As a file is read: inside an update bracket, 1 MiB of bytes at a time.
    grid.BeginUpdate();
    EventListReader reader(grid, u',', u'|', 0);
    // 2^19 units are 1 MiB of bytes; feed takes a byte count, hence the factor of 2 below.
    const std::size_t piece = std::size_t{1} << 19;
    bool refused = false;
    try {
      for (std::size_t at = 0; at < text.size(); at += piece)
        reader.feed(text.data() + at, 2 * std::min(piece, text.size() - at));
      reader.finish();
    } catch (const EventListReader::LineTooLong &) {
      refused = true;
    }
    EXPECT_EQ(refused, c.refused) << c.what;
    // Refused: only the first line's row remains, because the row the long line started is
    // removed. Accepted: both rows are kept.
    EXPECT_EQ(grid.RowCount(), c.refused ? 1 : 2) << c.what;
    // The first row's third cell shows that the earlier row is left intact either way.
    EXPECT_EQ(grid.GetCells(2, 0), u"Disk") << c.what;
  }
}

TEST(EventListReaderTest, FailingFieldLeavesEarlierCellsOfItsRowSet) {
  TEventGrid grid;
  grid.addColumn({u"name", ctString, u"", 10, true, stAlphabetic, u""});
  grid.addColumn({u"count", ctInteger, u"", 10, true, stNumeric, u""});
  grid.addColumn({u"note", ctString, u"", 10, true, stAlphabetic, u""});
  EventListReader reader(grid, u',', u'|', 0);
  // The second line fails on "two" in the integer column, and the third line is never read.
  const Bytes bytes = utf16le(u"a,1,x\r\nb,two,y\r\nc,3,z\r\n");
  try {
    reader.feed(bytes.data(), bytes.size());
    reader.finish();
    FAIL() << "no error raised";
  } catch (const ConversionError &error) {
    EXPECT_STREQ(error.what(), "'two' is not a valid integer value");
  }
  // Unlike a refused line, the failing row stays. Its first cell "b" is set, the failing count
  // keeps the initial "0", and the later note cell is never written.
  ASSERT_EQ(grid.RowCount(), 2);
  EXPECT_EQ(grid.GetCells(0, 1), u"b");
  EXPECT_EQ(grid.GetCells(1, 1), u"0");
  EXPECT_EQ(grid.GetCells(2, 1), u"");
}

} // namespace
} // namespace quillmark
