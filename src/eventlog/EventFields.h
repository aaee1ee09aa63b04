// The shown fields of one event as views, the one shape in which the filter and the CSV writer
// take an event, whether it comes from a decoded record or from a row of the event grid.
#pragma once

#include "eventlog/LogRecord.h"

#include <cstdint>
#include <string_view>

namespace quillmark {

// Views into texts the caller keeps alive while the fields are used.
struct EventFields {
  TEventType type = etError;
  DayCount time = 0.0; // as the list shows it: local time, or UTC when the list is in UTC
  std::u16string_view source;
  std::u16string_view category;
  std::uint32_t eventId = 0;
  std::u16string_view user;
  std::u16string_view computer;
  std::u16string_view description;
};

// The record's fields as its grid row shows them (the user column is Username alone).
inline EventFields eventFields(const TLogRecord &record) {
  return {record.EventType, record.DateTime, record.Source,   record.Category,
          record.EventID,   record.Username, record.Computer, record.Description};
}

} // namespace quillmark
