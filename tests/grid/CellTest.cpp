/*
 * Checks how TCell values move through an event grid built with the standard columns and one row.
 * An integer column parses hexadecimal text and rejects other text while keeping its earlier
 * value; a text column stores texts unchanged and numbers as decimal text, and parses them back
 * when read as an integer. Dates are written in the regional format that test::PinnedFormats
 * fixes, without a time at midnight. The typed accessors IntegerCell and StringCell throw
 * std::logic_error for a column of the other kind.
 */
#include "grid/Cell.h"
#include "eventfile/ConversionError.h"
#include "grid/EventGrid.h"
#include "grid/EventGridColumns.h"

#include "EventFileTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

namespace quillmark {
namespace {

TEST(CellTest, IntegerCellConvertsBetweenValueAndText) {
  TEventGrid grid(eventGridColumns());
  grid.AddRow();
  TCell cell = grid.Cell(colStatus, 0);
  // The most negative int comes back as its full decimal text.
  cell.AsInteger(INT_MIN);
  EXPECT_EQ(cell.AsString(), u"-2147483648");
  cell.AsString(u"0x10");
  EXPECT_EQ(cell.AsInteger(), 16);
  EXPECT_EQ(grid.IntegerCell(colStatus, 0).Value(), 16);
  try {
    cell.AsString(u"1,5");
    FAIL() << "no error raised";
  } catch (const ConversionError &error) {
    EXPECT_STREQ(error.what(), "'1,5' is not a valid integer value");
  }
  // The rejected "1,5" left the value stored by "0x10".
  EXPECT_EQ(cell.AsInteger(), 16);
}

TEST(CellTest, TextCellStoresTextsAndNumbersAsDecimalText) {
  TEventGrid grid(eventGridColumns());
  grid.AddRow();
  TCell cell = grid.Cell(colEvent, 0);
  cell.AsInteger(1001);
  EXPECT_EQ(cell.AsString(), u"1001");
  EXPECT_EQ(grid.StringCell(colEvent, 0).Text(), u"1001");
  cell.AsInteger(-12);
  EXPECT_EQ(cell.AsString(), u"-12");
  EXPECT_EQ(cell.AsInteger(), -12);
  cell.AsString(u"  $A");
  EXPECT_EQ(cell.AsString(), u"  $A"); // stored unchanged
  // The leading spaces are accepted and $A reads as hexadecimal 10.
  EXPECT_EQ(cell.AsInteger(), 10);
  cell.AsString(u"ten");
  // Storing "ten" succeeded; only reading it as an integer throws.
  EXPECT_THROW(cell.AsInteger(), ConversionError);
}

TEST(CellTest, AsDateTimeWritesTheRegionalTextAndDropsMidnight) {
  test::PinnedFormats formats;
  TEventGrid grid(eventGridColumns());
  grid.AddRow();
  grid.Cell(colDate, 0).AsDateTime(test::encodeDateTime(2020, 3, 14, 9, 15, 2));
  EXPECT_EQ(grid.GetCells(colDate, 0), u"14/03/2020 09:15:02");
  grid.Cell(colDate, 0).AsDateTime(test::encodeDateTime(2020, 3, 14));
  // A time of exactly midnight leaves only the date in the text.
  EXPECT_EQ(grid.GetCells(colDate, 0), u"14/03/2020");
  // An integer cell cannot take a date-time text.
  EXPECT_THROW(grid.Cell(colStatus, 0).AsDateTime(test::encodeDateTime(2020, 3, 14)),
               ConversionError);
}

TEST(CellTest, TypedCellsRefuseTheOtherKind) {
  TEventGrid grid(eventGridColumns());
  grid.AddRow();
  // A date column has no integer cell, and a status column has no string cell.
  EXPECT_THROW(grid.IntegerCell(colDate, 0), std::logic_error);
  EXPECT_THROW(grid.StringCell(colStatus, 0), std::logic_error);
}

} // namespace
} // namespace quillmark
