// Ordering of the reader's records by time, oldest first.
#include "eventlog/EventLogReader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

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
// determined: the same input always gives the same order. The smaller part is sorted by
// recursion and the larger by the loop, so the stack stays within log2 of the count; and the
// partitioning passes are bounded, so that input ordered against the middle pivot cannot make
// the work quadratic: a range that reaches the bound is finished by a merge sort by the same
// time (on such input alone, records of equal time may then end in another order).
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
  auto sortPart = [&](auto &self, std::int32_t left, std::int32_t right, int passes) -> void {
    std::int32_t I, J, P;
    do {
      if (passes-- == 0) {
        // Sorted as indexes, then the records moved into place along the permutation's cycles:
        // records are large, and no second copy of the range is made.
        const auto size = static_cast<std::size_t>(right - left + 1);
        std::vector<std::int32_t> order(size);
        for (std::size_t i = 0; i < size; ++i)
          order[i] = left + static_cast<std::int32_t>(i);
        std::stable_sort(order.begin(), order.end(), earlier);
        std::vector<bool> placed(size, false);
        for (std::size_t start = 0; start < size; ++start) {
          if (placed[start])
            continue;
          // Position start takes the record at order[start], whose place takes the next.
          TLogRecord held = std::move(record(left + static_cast<std::int32_t>(start)));
          std::size_t at = start;
          for (;;) {
            placed[at] = true;
            const auto from = static_cast<std::size_t>(order[at] - left);
            if (from == start) {
              record(left + static_cast<std::int32_t>(at)) = std::move(held);
              break;
            }
            record(left + static_cast<std::int32_t>(at)) =
                std::move(record(left + static_cast<std::int32_t>(from)));
            at = from;
          }
        }
        return;
      }
      // P is the pivot record's index and follows that record when it is exchanged.
      I = left;
      J = right;
      P = (left + right) / 2;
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
      // The parts [left, J] and [I, right] are sorted independently: which goes first does
      // not change the result.
      if (J - left < right - I) {
        if (left < J)
          self(self, left, J, passes);
        left = I;
      } else {
        if (I < right)
          self(self, I, right, passes);
        right = J;
      }
    } while (left < right);
  };
  // Twice the depth of an even split, and some room for small ranges.
  const int passes =
      2 * static_cast<int>(std::bit_width(static_cast<std::uint32_t>(R - L + 1))) + 8;
  sortPart(sortPart, L, R, passes);
}

} // namespace quillmark
