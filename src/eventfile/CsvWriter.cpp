// Events as CSV.
#include "eventfile/CsvWriter.h"

#include "eventfile/DateTimeText.h"
#include "platform/Utf.h"

#include <cstdio>
#include <cstdlib>

namespace quillmark {

namespace {

// Rows are handed on in blocks of about this size.
constexpr std::size_t kBlock = 64 * 1024;

// Maps the type's ordinal to its name. An ordinal past the five names gives an empty field instead
// of reading outside the table.
std::string_view typeName(TEventType type) {
  static constexpr std::string_view kNames[] = {"Error", "Warning", "Information", "Audit Success",
                                                "Audit Failure"};
  const auto ordinal = static_cast<std::size_t>(type);
  return ordinal < std::size(kNames) ? kNames[ordinal] : std::string_view();
}

void appendField(std::string &out, std::string_view text) {
  out += csvField(text);
}

// UTF-16 fields are converted to UTF-8 first, so the quoting test in csvField looks for the ASCII
// comma, quote, CR and LF.
void appendField(std::string &out, std::u16string_view text) {
  out += csvField(utf16ToUtf8(text));
}

} // namespace

// Example: say "hi", ok becomes "say ""hi"", ok": each quote is doubled and the whole is wrapped
// in quotes. Text without those characters is copied unchanged.
std::string csvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos)
    return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"')
      quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string isoDateTime(DayCount value, CsvWriter::Zone zone,
                        std::optional<std::int32_t> offsetMinutes) {
  const std::optional<CivilDateTime> parts = decodeDateTime(value);
  if (!parts)
    return {};
  // Forty bytes hold the nineteen characters through the seconds. Each later part is formatted
  // into the same buffer only after the earlier text has been copied out.
  char text[40];
  int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", parts->year,
                             parts->month, parts->day, parts->hour, parts->minute, parts->second);
  std::string out(text, static_cast<std::size_t>(length));
  if (parts->millisecond != 0) {
    length = std::snprintf(text, sizeof text, ".%03d", parts->millisecond);
    out.append(text, static_cast<std::size_t>(length));
  }
  if (zone == CsvWriter::Zone::Utc) {
    out += 'Z';
  } else if (offsetMinutes) {
    // Sign and magnitude are written separately, so an offset of -90 gives -01:30 rather than
    // -1:-30.
    const std::int32_t magnitude = std::abs(*offsetMinutes);
    length = std::snprintf(text, sizeof text, "%c%02d:%02d", *offsetMinutes < 0 ? '-' : '+',
                           magnitude / 60, magnitude % 60);
    out.append(text, static_cast<std::size_t>(length));
  }
  return out;
}

CsvWriter::CsvWriter(Sink sink, Zone zone) : sink_(std::move(sink)), zone_(zone) {
  // The mark and the header are only placed in the buffer. They reach the sink with the first full
  // block, or at finish() at the latest.
  buffer_ = "\xEF\xBB\xBF"
            "Type,Date,Source,Category,Event,User,Computer,Description\r\n";
}

void CsvWriter::add(const EventFields &event, std::optional<std::int32_t> offsetMinutes) {
  appendField(buffer_, typeName(event.type));
  buffer_ += ',';
  appendField(buffer_, isoDateTime(event.time, zone_, offsetMinutes));
  buffer_ += ',';
  appendField(buffer_, event.source);
  buffer_ += ',';
  appendField(buffer_, event.category);
  buffer_ += ',';
  // The event number is plain digits and needs no quoting.
  buffer_ += std::to_string(event.eventId);
  buffer_ += ',';
  appendField(buffer_, event.user);
  buffer_ += ',';
  appendField(buffer_, event.computer);
  buffer_ += ',';
  appendField(buffer_, event.description);
  buffer_ += "\r\n";
  // Rows are collected until the buffer reaches 64 KiB, which keeps sink calls few. One long row
  // can still push a block well past that size.
  if (buffer_.size() >= kBlock)
    handOn();
}

void CsvWriter::finish() {
  handOn();
}

void CsvWriter::handOn() {
  if (buffer_.empty())
    return;
  // Moving the buffer out and clearing it empties the writer before the sink runs. A sink that
  // throws therefore never gets the same bytes again on a later call.
  const std::string block = std::move(buffer_);
  buffer_.clear();
  sink_(block.data(), block.size());
}

} // namespace quillmark
