// The event list reader.
#include "eventfile/EventListReader.h"

#include "eventfile/UnitScan.h"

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
      startRow_(startRow) {}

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
  std::size_t i = 0;
  while (i < count) {
    // Ordinary units are taken a whole run at a time.
    const std::size_t end = i + unitscan::findAny(units + i, count - i, separator_,
                                                  multiLineSeparator_, kQuote, kCR, kLF);
    const std::u16string_view run(units + i, end - i);
    lineUnits_ += end - i + 1;
    if (lineUnits_ > maxLineUnits)
      throw LineTooLong();
    if (end == count) {
      field_.append(run);
      break;
    }
    const char16_t u = units[end];
    i = end + 1;
    if (u == separator_) {
      if (quoteCount_ % 2 == 0) {
        endField(run, false);
      } else {
        field_.append(run);
        field_.push_back(u);
      }
    } else if (u == multiLineSeparator_) {
      field_.append(run);
      field_.push_back(kCR);
      field_.push_back(kLF);
    } else if (u == kQuote) {
      field_.append(run);
      ++quoteCount_;
      if ((quoteCount_ % 2 == 1 && !field_.empty()) || quoteCount_ == 3)
        field_.push_back(kQuote);
    } else if (u == kCR) {
      field_.append(run); // the CR itself is ignored wherever it stands
    } else {              // LF
      endField(run, true);
    }
  }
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
    }
    ++lineIndex_;
    currentColumn_ = -1;
  }
  ++currentColumn_;
  if (lineIndex_ > startRow_) {
    // An integer field that does not parse raises here, and reading stops.
    grid_.SetCells(currentColumn_, currentRow_, text);
  }
  field_.clear();
  if (byLineEnd) {
    lineStartPending_ = true;
    lineUnits_ = 0;
  }
}

void EventListReader::finish() {
  hasCarry_ = false; // a single byte left over is ignored
  if (!field_.empty())
    endField({}, true);
}

} // namespace quillmark
