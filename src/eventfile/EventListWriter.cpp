// The event list writer.
#include "eventfile/EventListWriter.h"

#include "eventfile/IntegerText.h"
#include "eventfile/UnitScan.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace quillmark {

namespace {

constexpr std::size_t kBufferUnits = std::size_t(1) << 17; // 256 KiB per write

constexpr char16_t kQuote = u'"';
constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';

// Reverses the two bytes of each unit in place, so native-order units become the other byte order.
void swapUnits(char16_t *units, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    units[i] = static_cast<char16_t>((units[i] >> 8) | (units[i] << 8));
}

// Whether the text must be quoted, and whether any unit needs more than a copy.
struct FieldShape {
  // Set when the text holds a double quote or the separator; a line break alone does not cause
  // quoting.
  bool quoted;
  // Set when no unit is a quote, CR or LF, so the units can be copied as they are.
  bool plain;
};

FieldShape shapeOf(std::u16string_view text, char16_t separator) {
  return {unitscan::containsEither(text.data(), text.size(), kQuote, separator),
          !unitscan::containsAny(text.data(), text.size(), kQuote, kCR, kLF)};
}

// Writes the units of text with quotes doubled and line breaks marked; returns the end.
char16_t *encodeUnits(char16_t *out, std::u16string_view text, char16_t multiLineSeparator) {
  // Each unit yields at most two, so the output never exceeds twice the text: a"b becomes a""b,
  // and a CR LF b becomes a, the multi-line separator, b.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u == kQuote) {
      *out++ = kQuote;
      *out++ = kQuote;
    } else if (u == kCR) {
      *out++ = multiLineSeparator;
    } else if (u == kLF) {
      // The LF of a CR LF pair was marked with its CR; a lone LF is a line break of its own.
      if (i == 0 || text[i - 1] != kCR)
        *out++ = multiLineSeparator;
    } else {
      *out++ = u;
    }
  }
  return out;
}

} // namespace

EventListWriter::EventListWriter(char16_t separator, char16_t multiLineSeparator,
                                 TEncodingKind encoding)
    : separator_(separator), multiLineSeparator_(multiLineSeparator), encoding_(encoding) {
  // The buffer is sent as 16-bit units, so only the two UTF-16 kinds can be written.
  if (encoding != ekUnicode && encoding != ekUnicodeBigEndian)
    throw std::invalid_argument("event list files are written as UTF-16 only");
}

void EventListWriter::appendField(std::u16string &out, std::u16string_view text, char16_t separator,
                                  char16_t multiLineSeparator) {
  const FieldShape shape = shapeOf(text, separator);
  const std::size_t start = out.size();
  // Sized for the worst case, with every unit a doubled quote plus two enclosing quotes, then cut
  // back to what was written.
  out.resize(start + text.size() * 2 + 2);
  char16_t *at = out.data() + start;
  if (shape.quoted)
    *at++ = kQuote;
  if (shape.plain) {
    std::memcpy(at, text.data(), text.size() * sizeof(char16_t));
    at += text.size();
  } else {
    at = encodeUnits(at, text, multiLineSeparator);
  }
  if (shape.quoted)
    *at++ = kQuote;
  out.resize(static_cast<std::size_t>(at - out.data()));
}

void EventListWriter::flush(const Sink &sink) {
  if (used_ == 0)
    return;
  const bool bigEndian = encoding_ == ekUnicodeBigEndian;
  // Units are built in native order and swapped only when the file's order differs. The BOM then
  // comes out as FF FE or FE FF.
  if (bigEndian != (std::endian::native == std::endian::big))
    swapUnits(buffer_.data(), used_);
  sink(buffer_.data(), used_ * sizeof(char16_t));
  used_ = 0;
}

void EventListWriter::reserve(std::size_t units, const Sink &sink) {
  // Flushes only when the request doesn't fit; a request larger than the buffer grows it, so one
  // long field still goes out whole.
  if (used_ + units <= buffer_.size())
    return;
  flush(sink);
  if (units > buffer_.size())
    buffer_.resize(units);
}

// Writes with no bounds check, so callers must reserve first.
void EventListWriter::putText(std::u16string_view text) {
  const FieldShape shape = shapeOf(text, separator_);
  char16_t *at = buffer_.data() + used_;
  if (shape.quoted)
    *at++ = kQuote;
  if (shape.plain) {
    std::memcpy(at, text.data(), text.size() * sizeof(char16_t));
    at += text.size();
  } else {
    at = encodeUnits(at, text, multiLineSeparator_);
  }
  if (shape.quoted)
    *at++ = kQuote;
  used_ = static_cast<std::size_t>(at - buffer_.data());
}

void EventListWriter::write(const TEventGrid &grid, const Sink &sink,
                            const std::vector<int> *rows) {
  // Each write starts a fresh buffer with the byte order mark as its first unit.
  buffer_.assign(kBufferUnits, 0);
  used_ = 0;
  buffer_[used_++] = 0xFEFF;

  const int columns = grid.columnCount();
  std::vector<bool> integerColumn(static_cast<std::size_t>(columns));
  for (int c = 0; c < columns; ++c)
    integerColumn[static_cast<std::size_t>(c)] = grid.column(c).Kind == ctInteger;

  const int rowCount = rows != nullptr ? static_cast<int>(rows->size()) : grid.RowCount();
  for (int i = 0; i < rowCount; ++i) {
    // With a row list, i indexes the list and r is the grid row it names, so rows may repeat or
    // come in any order.
    const int r = rows != nullptr ? (*rows)[static_cast<std::size_t>(i)] : i;
    for (int c = 0; c < columns; ++c) {
      if (integerColumn[static_cast<std::size_t>(c)]) {
        // The general path keeps a separator chosen among the digits or "-" right.
        const std::int32_t value = grid.cellInteger(c, r);
        char16_t digits[12];
        // At most 11 units, as for -2147483648, so the 12-unit array is enough.
        const std::size_t length = appendIntegerText(value, digits);
        const std::u16string_view text(digits, length);
        // Twice the text covers doubled quotes; the four spare units hold the two enclosing quotes
        // and the separator or CR LF written below.
        reserve(text.size() * 2 + 4, sink);
        putText(text);
      } else {
        const std::u16string_view text = grid.cellText(c, r);
        reserve(text.size() * 2 + 4, sink);
        putText(text);
      }
      if (c + 1 < columns) {
        buffer_[used_++] = separator_;
      } else {
        buffer_[used_++] = kCR;
        buffer_[used_++] = kLF;
      }
    }
  }
  flush(sink);
}

} // namespace quillmark
