// Grid rows read back as event fields.
#include "grid/EventRowFields.h"

#include "grid/EventGridColumns.h"

namespace quillmark {
namespace {

// Accepts only 1 to 10 decimal digits; a sign, a space, the empty text or a value above
// 4,294,967,295 gives 0. Adding up in 64 bits keeps ten digits such as 9999999999 from wrapping
// before the range check rejects them.
std::uint32_t eventNumber(std::u16string_view digits) {
  std::uint64_t value = 0;
  if (digits.empty() || digits.size() > 10)
    return 0;
  for (const char16_t c : digits) {
    if (c < u'0' || c > u'9')
      return 0;
    value = value * 10 + static_cast<std::uint64_t>(c - u'0');
  }
  return value > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(value);
}

} // namespace

// A status outside etError to etAuditFailure becomes etError, and a row without a time key gets
// time 0.
EventFields eventRowFields(const TEventGrid &grid, int row) {
  EventFields fields;
  const std::int32_t type = grid.cellInteger(colStatus, row);
  fields.type = type >= etError && type <= etAuditFailure ? static_cast<TEventType>(type) : etError;
  fields.time = grid.rowTimeKey(row).value_or(0.0);
  fields.source = grid.cellText(colSource, row);
  fields.category = grid.cellText(colCategory, row);
  // An Event cell that is not a plain number gives event id 0.
  fields.eventId = eventNumber(grid.cellText(colEvent, row));
  fields.user = grid.cellText(colUser, row);
  fields.computer = grid.cellText(colMachine, row);
  fields.description = grid.cellText(colDetails, row);
  return fields;
}

} // namespace quillmark
