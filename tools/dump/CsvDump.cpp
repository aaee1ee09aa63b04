// quillmark-dump's --csv option.
#include "CsvDump.h"

#include "eventfile/CsvWriter.h"
#include "eventlog/EventTime.h"
#include "filter/FilterQuery.h"
#include "platform/CivilTime.h"
#include "platform/ReplacingFileWriter.h"
#include "platform/Utf.h"

#include <cmath>
#include <exception>
#include <optional>

namespace quillmark {

namespace {

constexpr double kSecondsPerDay = 86400.0;

// The record's UTC time as the seconds it was stored as; none outside their range.
std::optional<std::uint32_t> storedSeconds(DayCount utc) {
  // Days since kUnixEpochDateTime, times 86400 and rounded; half a day after it gives 43200.
  const double seconds = std::round((utc - kUnixEpochDateTime) * kSecondsPerDay);
  // Written as a negated range check, so NaN is refused along with negative values and values past
  // the 32-bit range.
  if (!(seconds >= 0.0 && seconds <= 4294967295.0))
    return std::nullopt;
  return static_cast<std::uint32_t>(seconds);
}

} // namespace

int writeCsvFile(const std::function<void(const RecordSink &)> &records, const FilterQuery &query,
                 bool utc, ZoneYears *zone, const std::string &fileName, std::FILE *err) {
  try {
    // commit is reached only after every record and finish have succeeded.
    ReplacingFileWriter file(utf8ToUtf16(fileName));
    CsvWriter csv([&file](const char *data, std::size_t size) { file.write(data, size); },
                  utc ? CsvWriter::Zone::Utc : CsvWriter::Zone::Local);
    records([&](const TLogRecord &record) {
      EventFields fields = eventFields(record);
      std::optional<std::int32_t> offset;
      // Local times are rebuilt from the stored seconds with the zone, but only when a zone is
      // given, the output is not UTC and the seconds are in range; otherwise offset stays empty.
      if (zone != nullptr && !utc)
        if (const auto seconds = storedSeconds(record.DateTime)) {
          fields.time = EventTimeToDateTime(*seconds, true, *zone);
          // The difference in days times 1440 gives minutes, so a local time one hour ahead gives
          // 60.
          offset = static_cast<std::int32_t>(std::lround((fields.time - record.DateTime) * 1440.0));
        }
      // The filter sees the converted time, so local output is matched on local time.
      if (query.matches(fields))
        csv.add(fields, offset);
    });
    csv.finish();
    file.commit();
  } catch (const std::exception &error) {
    // Any failure, including one thrown by the record source, is printed with the tool's prefix
    // and gives status 1.
    std::fprintf(err, "quillmark-dump: %s\n", error.what());
    return 1;
  }
  return 0;
}

} // namespace quillmark
