// The event list reader.
#include "eventfile/EventListReader.h"

#include "eventfile/UnitScan.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace quillmark {

namespace {

constexpr char16_t kQuote = u'"';
constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';

} // namespace

EventListReader::EventListReader(TEventGrid &grid, char16_t separator, char16_t multiLineSeparator,
                                 std::int32_t startRow)
    : grid_(grid), separator_(separator), multiLineSeparator_(multiLineSeparator),
      startRow_(startRow), lfEndsLine_(separator != kLF && multiLineSeparator != kLF) {
  for (int column = 0; column < grid.columnCount(); ++column)
    integerColumns_.push_back(grid.column(column).Kind == ctInteger ? 1 : 0);
}

void EventListReader::feed(const std::uint8_t *data, std::size_t size) {
  if (encoding_ == Encoding::Unknown) {
    while (size > 0 && headCount_ < 2) {
      head_[headCount_++] = *data++;
      --size;
    }
    if (headCount_ < 2)
      return;
    if (head_[0] == 0xFF && head_[1] == 0xFE) {
      encoding_ = Encoding::LittleEndian;
    } else if (head_[0] == 0xFE && head_[1] == 0xFF) {
      encoding_ = Encoding::BigEndian;
    } else {
      // No mark: the two bytes are the first unit, little-endian.
      encoding_ = Encoding::LittleEndian;
      takeUnits(head_, 2);
    }
  }
  takeUnits(data, size);
}

void EventListReader::feed(const char16_t *units, std::size_t size) {
  if (encoding_ == Encoding::Unknown && headCount_ == 0 && size >= 2) {
    // The first unit chooses the encoding; the rest may then be read where it lies.
    feed(reinterpret_cast<const std::uint8_t *>(units), 2);
    ++units;
    size -= 2;
  }
  const bool nativeOrder =
      (encoding_ == Encoding::BigEndian) == (std::endian::native == std::endian::big);
  if (encoding_ == Encoding::Unknown || !nativeOrder || hasCarry_ || size % 2 != 0) {
    feed(reinterpret_cast<const std::uint8_t *>(units), size);
    return;
  }
  parse(units, size / 2);
}

void EventListReader::takeUnits(const std::uint8_t *data, std::size_t size) {
  if (size == 0)
    return;
  units_.resize(size / 2 + 1);
  std::size_t count = 0;
  if (hasCarry_) {
    const std::uint8_t bytes[2] = {carry_, data[0]};
    std::memcpy(&units_[count++], bytes, 2);
    ++data;
    --size;
    hasCarry_ = false;
  }
  const std::size_t whole = size / 2;
  std::memcpy(units_.data() + count, data, whole * 2);
  count += whole;
  if (size % 2 != 0) {
    carry_ = data[size - 1];
    hasCarry_ = true;
  }
  const bool bigEndianFile = encoding_ == Encoding::BigEndian;
  if (bigEndianFile != (std::endian::native == std::endian::big)) {
    for (std::size_t i = 0; i < count; ++i)
      units_[i] = static_cast<char16_t>((units_[i] >> 8) | (units_[i] << 8));
  }
  parse(units_.data(), count);
}

void EventListReader::parse(const char16_t *units, std::size_t count) {
  // The field's text is field_ followed by units[runStart, p): units are gathered into field_
  // only when one is dropped or replaced, so most fields go to their cells where they lie.
  std::size_t runStart = 0;
  std::size_t afterMark = 0; // the unit after the last marked one, for the line's length
  // A line's units, its line end not counted. A line refused leaves no row behind.
  const auto countLineUnits = [this](std::size_t added) {
    lineUnits_ += added;
    if (lineUnits_ > kMaxLineUnits) {
      if (lineRow_) {
        grid_.removeLastRow();
        lineRow_ = false;
      }
      throw LineTooLong();
    }
  };
  std::size_t pos = 0;
  while (pos < count) {
    const std::size_t base = pos;
    const std::size_t length = std::min<std::size_t>(count - base, 64);
    std::uint64_t marks = unitscan::maskOfAny(units + base, length, separator_, multiLineSeparator_,
                                              kQuote, kCR, kLF);
    pos = base + length;
    while (marks != 0) {
      const std::size_t p = base + static_cast<std::size_t>(std::countr_zero(marks));
      std::size_t next = p + 1;
      countLineUnits(p - afterMark);
      afterMark = p + 1;
      const char16_t u = units[p];
      // Every mark but a line end is a unit of the line.
      if (u != kLF || u == separator_ || u == multiLineSeparator_)
        if (!(u == kCR && p + 1 < count && units[p + 1] == kLF && lfEndsLine_))
          countLineUnits(1);
      if (u == separator_) {
        // Inside quotes the separator is text and stays in the run.
        if (quoteCount_ % 2 == 0) {
          endField({units + runStart, p - runStart}, false);
          runStart = p + 1;
        }
      } else if (u == multiLineSeparator_) {
        field_.append(units + runStart, p - runStart);
        field_.push_back(kCR);
        field_.push_back(kLF);
        runStart = p + 1;
      } else if (u == kQuote) {
        const bool gathered = !field_.empty() || p > runStart;
        ++quoteCount_;
        // A quote that is kept stays in the run; one that is dropped splits it.
        if (!((quoteCount_ % 2 == 1 && gathered) || quoteCount_ == 3)) {
          field_.append(units + runStart, p - runStart);
          runStart = p + 1;
        }
      } else if (u == kCR) {
        // The CR itself is dropped wherever it stands. Before the line's LF it just ends the
        // run, and the LF is taken here.
        if (p + 1 < count && units[p + 1] == kLF && lfEndsLine_) {
          afterMark = p + 2;
          next = p + 2;
          endField({units + runStart, p - runStart}, true);
        } else {
          field_.append(units + runStart, p - runStart);
        }
        runStart = next;
      } else { // LF
        endField({units + runStart, p - runStart}, true);
        runStart = p + 1;
      }
      const std::size_t from = next - base;
      marks = from >= 64 ? 0 : marks & (~std::uint64_t{0} << from);
      if (next > pos)
        pos = next;
    }
  }
  countLineUnits(count - afterMark);
  field_.append(units + runStart, count - runStart);
}

void EventListReader::endField(std::u16string_view tail, bool byLineEnd) {
  // A field that lies whole within the units at hand goes to its cell without a copy.
  std::u16string_view text = tail;
  if (!field_.empty()) {
    field_.append(tail);
    text = field_;
  }
  quoteCount_ = 0;
  if (lineStartPending_) {
    lineStartPending_ = false;
    if (lineIndex_ >= startRow_) {
      grid_.AddRow(1);
      currentRow_ = grid_.RowCount() - 1;
      lineRow_ = true;
    }
    ++lineIndex_;
    currentColumn_ = -1;
  }
  ++currentColumn_;
  if (lineIndex_ > startRow_)
    setCell(text);
  field_.clear();
  if (byLineEnd) {
    lineStartPending_ = true;
    lineUnits_ = 0;
    lineRow_ = false;
  }
}

void EventListReader::setCell(std::u16string_view text) {
  const auto column = static_cast<std::size_t>(currentColumn_);
  if (column >= integerColumns_.size())
    return; // the grid has no such cell
  // Plain digits, the usual integer cell, need none of the general parse's cases.
  if (integerColumns_[column] && !text.empty() && text.size() <= 9) {
    std::uint32_t value = 0;
    bool digits = true;
    for (const char16_t u : text) {
      digits = digits && u >= u'0' && u <= u'9';
      value = value * 10 + static_cast<std::uint32_t>(u - u'0');
    }
    if (digits) {
      grid_.setCellInteger(currentColumn_, currentRow_, static_cast<std::int32_t>(value));
      return;
    }
  }
  // An integer field that does not parse raises here, and reading stops.
  grid_.SetCells(currentColumn_, currentRow_, text);
}

void EventListReader::finish() {
  hasCarry_ = false; // a single byte left over is ignored
  if (!field_.empty())
    endField({}, true);
}

} // namespace quillmark
