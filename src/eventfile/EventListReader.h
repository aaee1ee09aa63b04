// Turns the bytes of an event list file into rows of an event grid, in one streaming pass.
#pragma once

#include "grid/EventGrid.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// The bytes arrive in pieces of any size; only the current field is kept between them. The first
// two bytes choose the encoding: FF FE little-endian and FE FF big-endian (the mark is skipped),
// anything else little-endian from the first byte. Each line of the file appends one row (after
// the first startRow lines) whose cells are set by position from its fields. An integer field
// that does not parse raises ConversionError; the rows before it stay in the grid.
//
// A line longer than kMaxLineUnits units (its line end not counted) raises LineTooLong, and the
// row it started is taken off the grid: no grid can show it, and a device or pipe without line
// ends (/dev/zero) must not grow the field until memory runs out.
class EventListReader {
public:
  // 64 MiB of text.
  static constexpr std::uint64_t kMaxLineUnits = std::uint64_t{32} << 20;
  class LineTooLong : public std::runtime_error {
  public:
    LineTooLong() : std::runtime_error("a line of the file is longer than 64 MiB") {}
  };

  EventListReader(TEventGrid &grid, char16_t separator, char16_t multiLineSeparator,
                  std::int32_t startRow);

  void feed(const std::uint8_t *data, std::size_t size);
  // The same for bytes that lie in a buffer of units: once the encoding is known to be the
  // machine's and no byte waits for its pair, they are read where they lie, without a copy.
  void feed(const char16_t *units, std::size_t size);
  // The end of the file: a single byte left over is ignored, and a last field with text is ended
  // as by a line end.
  void finish();

private:
  enum class Encoding { Unknown, LittleEndian, BigEndian };

  void takeUnits(const std::uint8_t *data, std::size_t size);
  void parse(const char16_t *units, std::size_t count);
  // Ends the field whose text is what has been gathered followed by tail.
  void endField(std::u16string_view tail, bool byLineEnd);
  // Sets the current cell from the field's text.
  void setCell(std::u16string_view text);

  TEventGrid &grid_;
  char16_t separator_;
  char16_t multiLineSeparator_;
  std::int32_t startRow_;
  bool lfEndsLine_;                          // the LF is neither separator nor mark
  std::vector<std::uint8_t> integerColumns_; // 1 for an integer column

  Encoding encoding_ = Encoding::Unknown;
  std::uint8_t head_[2] = {0, 0}; // bytes gathered before the encoding is known
  std::size_t headCount_ = 0;
  bool hasCarry_ = false; // a unit's first byte waiting for its second
  std::uint8_t carry_ = 0;
  std::vector<char16_t> units_;

  std::u16string field_;
  std::uint64_t lineUnits_ = 0; // units of the current line so far
  bool lineRow_ = false;        // the current line has appended a row
  std::uint64_t quoteCount_ = 0;
  bool lineStartPending_ = true;
  std::int64_t lineIndex_ = 0;
  int currentRow_ = -1;
  int currentColumn_ = -1;
};

} // namespace quillmark
