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
    : FGrid(grid), FSeparator(separator), FMultiLineSeparator(multiLineSeparator),
      FStartRow(startRow) {}

void EventListReader::feed(const std::uint8_t *data, std::size_t size) {
  if (FEncoding == Encoding::Unknown) {
    while (size > 0 && FHeadCount < 2) {
      FHead[FHeadCount++] = *data++;
      --size;
    }
    if (FHeadCount < 2)
      return;
    if (FHead[0] == 0xFF && FHead[1] == 0xFE) {
      FEncoding = Encoding::LittleEndian;
    } else if (FHead[0] == 0xFE && FHead[1] == 0xFF) {
      FEncoding = Encoding::BigEndian;
    } else {
      // No mark: the two bytes are the first unit, little-endian.
      FEncoding = Encoding::LittleEndian;
      takeUnits(FHead, 2);
    }
  }
  takeUnits(data, size);
}

void EventListReader::feed(const char16_t *units, std::size_t size) {
  const bool nativeOrder =
      (FEncoding == Encoding::BigEndian) == (std::endian::native == std::endian::big);
  if (FEncoding == Encoding::Unknown || !nativeOrder || FHasCarry || size % 2 != 0) {
    feed(reinterpret_cast<const std::uint8_t *>(units), size);
    return;
  }
  parse(units, size / 2);
}

void EventListReader::takeUnits(const std::uint8_t *data, std::size_t size) {
  if (size == 0)
    return;
  FUnits.resize(size / 2 + 1);
  std::size_t count = 0;
  if (FHasCarry) {
    const std::uint8_t bytes[2] = {FCarry, data[0]};
    std::memcpy(&FUnits[count++], bytes, 2);
    ++data;
    --size;
    FHasCarry = false;
  }
  const std::size_t whole = size / 2;
  std::memcpy(FUnits.data() + count, data, whole * 2);
  count += whole;
  if (size % 2 != 0) {
    FCarry = data[size - 1];
    FHasCarry = true;
  }
  const bool bigEndianFile = FEncoding == Encoding::BigEndian;
  if (bigEndianFile != (std::endian::native == std::endian::big)) {
    for (std::size_t i = 0; i < count; ++i)
      FUnits[i] = static_cast<char16_t>((FUnits[i] >> 8) | (FUnits[i] << 8));
  }
  parse(FUnits.data(), count);
}

void EventListReader::parse(const char16_t *units, std::size_t count) {
  std::size_t i = 0;
  while (i < count) {
    // Ordinary units are taken a whole run at a time.
    const std::size_t end = i + unitscan::findAny(units + i, count - i, FSeparator,
                                                  FMultiLineSeparator, kQuote, kCR, kLF);
    const std::u16string_view run(units + i, end - i);
    FLineUnits += end - i + 1;
    if (FLineUnits > maxLineUnits)
      throw LineTooLong();
    if (end == count) {
      FField.append(run);
      break;
    }
    const char16_t u = units[end];
    i = end + 1;
    if (u == FSeparator) {
      if (FQuoteCount % 2 == 0) {
        endField(run, false);
      } else {
        FField.append(run);
        FField.push_back(u);
      }
    } else if (u == FMultiLineSeparator) {
      FField.append(run);
      FField.push_back(kCR);
      FField.push_back(kLF);
    } else if (u == kQuote) {
      FField.append(run);
      ++FQuoteCount;
      if ((FQuoteCount % 2 == 1 && !FField.empty()) || FQuoteCount == 3)
        FField.push_back(kQuote);
    } else if (u == kCR) {
      FField.append(run); // the CR itself is ignored wherever it stands
    } else {              // LF
      endField(run, true);
    }
  }
}

void EventListReader::endField(std::u16string_view tail, bool byLineEnd) {
  // A field that lies whole within the units at hand goes to its cell without a copy.
  std::u16string_view text = tail;
  if (!FField.empty()) {
    FField.append(tail);
    text = FField;
  }
  FQuoteCount = 0;
  if (FLineStartPending) {
    FLineStartPending = false;
    if (FLineIndex >= FStartRow) {
      FGrid.AddRow(1);
      FCurrentRow = FGrid.RowCount() - 1;
    }
    ++FLineIndex;
    FCurrentColumn = -1;
  }
  ++FCurrentColumn;
  if (FLineIndex > FStartRow) {
    // An integer field that does not parse raises here, and reading stops.
    FGrid.SetCells(FCurrentColumn, FCurrentRow, text);
  }
  FField.clear();
  if (byLineEnd) {
    FLineStartPending = true;
    FLineUnits = 0;
  }
}

void EventListReader::finish() {
  FHasCarry = false; // a single byte left over is ignored
  if (!FField.empty())
    endField({}, true);
}

} // namespace quillmark
