// Events as CSV for spreadsheets: UTF-8 with a byte-order mark, a header row, one row per event.
#pragma once

#include "eventlog/EventFields.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

class CsvWriter {
public:
  // Takes a block of bytes; reports a failure by throwing.
  using Sink = std::function<void(const char *data, std::size_t size)>;

  // What the events' times are: local times, or UTC (written with Z).
  enum class Zone { Local, Utc };

  // The byte-order mark and the header row go out with the first block.
  CsvWriter(Sink sink, Zone zone);
  CsvWriter(const CsvWriter &) = delete;
  CsvWriter &operator=(const CsvWriter &) = delete;

  // One row: type, date, source, category, event, user, computer, description. A local time
  // gets its offset east of UTC (+01:00) when offsetMinutes is given, else no zone at all.
  void add(const EventFields &event, std::optional<std::int32_t> offsetMinutes = std::nullopt);
  // Hands the remaining bytes on; call once after the last row.
  void finish();

private:
  void handOn();

  Sink sink_;
  Zone zone_;
  std::string buffer_;
};

// The field as CSV: quoted, with quotes doubled, when it holds a comma, a quote, CR or LF.
std::string csvField(std::string_view text);

// The date and time in ISO 8601 (2026-12-01T08:00:05, .250 when there are milliseconds), then
// Z for UTC or the offset for a local time when known. Empty for a value that is no date.
std::string isoDateTime(DayCount value, CsvWriter::Zone zone,
                        std::optional<std::int32_t> offsetMinutes);

} // namespace quillmark
