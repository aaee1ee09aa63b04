// Ordering of the reader's records by time, oldest first.
#include "eventlog/EventLogReader.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace quillmark {

namespace {

// Equal when both fall on the same day and the same millisecond of it.
int CompareDateTime(DayCount a, DayCount b) {
  const double dayA = std::trunc(a), dayB = std::trunc(b);
  const double msA = std::round(std::fabs(a - dayA) * 86400000.0);
  const double msB = std::round(std::fabs(b - dayB) * 86400000.0);
  if (dayA != dayB)
    return dayA < dayB ? -1 : 1;
  if (msA != msB)
    return msA < msB ? -1 : 1;
  return 0;
}

} // namespace

void TEventLog::Sort() {
  if (FRecords.empty())
    return;
  SortRange(0, static_cast<std::int32_t>(FRecords.size()) - 1);
}

// A quicksort with the middle record as pivot, partitioning from both ends. Records of equal
// time are exchanged like any other pair, so their order is not kept, but it is fully
// determined: the same input always gives the same order.
void TEventLog::SortRange(std::int32_t L, std::int32_t R) {
  // The indexes are signed because J steps to L - 1 (-1 for the first record) when a pass
  // ends; only indexes within [L, R], never negative, reach a record.
  auto record = [this](std::int32_t index) -> TLogRecord & {
    return FRecords[static_cast<std::size_t>(index)];
  };
  auto earlier = [&record](std::int32_t a, std::int32_t b) {
    return CompareDateTime(record(a).DateTime, record(b).DateTime) < 0;
  };
  auto later = [&record](std::int32_t a, std::int32_t b) {
    return CompareDateTime(record(a).DateTime, record(b).DateTime) > 0;
  };
  std::int32_t I, J, P;
  do {
    // P is the pivot record's index and follows that record when it is exchanged.
    I = L;
    J = R;
    P = (L + R) / 2;
    do {
      while (earlier(I, P))
        ++I;
      while (later(J, P))
        --J;
      if (I <= J) {
        if (I != J) {
          std::swap(record(I), record(J));
          if (P == I)
            P = J;
          else if (P == J)
            P = I;
        }
        ++I;
        --J;
      }
    } while (I <= J);
    if (L < J)
      SortRange(L, J);
    // The left part by recursion, the right part by the loop.
    L = I;
  } while (I < R);
}

} // namespace quillmark
