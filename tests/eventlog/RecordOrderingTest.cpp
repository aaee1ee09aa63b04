// Ordering the reader's records by time, equal times included.
#include "eventlog/EventLogReader.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace quillmark {
namespace {

// A record whose time is t seconds and whose Source names it.
TLogRecord at(int seconds, const char16_t *name) {
  TLogRecord r;
  r.DateTime = 40000.0 + seconds / 86400.0;
  r.Source = name;
  return r;
}

std::vector<std::u16string> sortNames(std::vector<TLogRecord> records) {
  Platform none;
  TEventLog reader(true, none);
  for (const TLogRecord &r : records)
    reader.AddRecord(r);
  reader.Sort();
  std::vector<std::u16string> names;
  for (std::uint32_t i = 0; i < reader.RecordCount(); ++i)
    names.push_back(reader.GetRecord(static_cast<std::int32_t>(i)).Source);
  return names;
}

TEST(RecordOrderingTest, OrdersOldestFirstWithEqualTimesInAFixedOrder) {
  struct Case {
    const char *what;
    std::vector<TLogRecord> records;
    std::vector<std::u16string> expected;
  } cases[] = {
      {"none", {}, {}},
      {"one", {at(5, u"a")}, {u"a"}},
      {"already ordered", {at(1, u"a"), at(2, u"b"), at(3, u"c")}, {u"a", u"b", u"c"}},
      {"reversed", {at(3, u"a"), at(2, u"b"), at(1, u"c")}, {u"c", u"b", u"a"}},
      {"two equal exchange", {at(7, u"a"), at(7, u"b")}, {u"b", u"a"}},
      {"three equal reverse", {at(7, u"a"), at(7, u"b"), at(7, u"c")}, {u"c", u"b", u"a"}},
      {"9 7 7 3", {at(9, u"a"), at(7, u"b"), at(7, u"c"), at(3, u"d")}, {u"d", u"c", u"b", u"a"}},
      {"3 2 2 1 1",
       {at(3, u"first"), at(2, u"second"), at(2, u"third"), at(1, u"fourth"), at(1, u"fifth")},
       {u"fourth", u"fifth", u"third", u"second", u"first"}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(sortNames(c.records), c.expected) << c.what;
}

TEST(RecordOrderingTest, TimesWithinOneMillisecondCountAsEqual) {
  TLogRecord a = at(10, u"a"), b = at(10, u"b");
  b.DateTime += 0.0004 / 86400.0; // later by less than a millisecond: counts as the same time
  EXPECT_EQ(sortNames({a, b}), (std::vector<std::u16string>{u"b", u"a"}));
  b.DateTime = a.DateTime + 0.002 / 86400.0; // two milliseconds later: really later
  EXPECT_EQ(sortNames({a, b}), (std::vector<std::u16string>{u"a", u"b"}));
}

TEST(RecordOrderingTest, LargeNewestFirstListEndsOldestFirstWithEveryRecordKept) {
  std::vector<TLogRecord> records;
  for (int i = 999; i >= 0; --i)
    records.push_back(at(i / 3, i % 2 ? u"odd" : u"even")); // runs of equal times
  Platform none;
  TEventLog reader(true, none);
  for (const TLogRecord &r : records)
    reader.AddRecord(r);
  reader.Sort();
  ASSERT_EQ(reader.RecordCount(), 1000u);
  int odd = 0;
  for (std::int32_t i = 0; i < 1000; ++i) {
    if (i > 0) {
      EXPECT_LE(reader.GetRecord(i - 1).DateTime, reader.GetRecord(i).DateTime);
    }
    odd += reader.GetRecord(i).Source == u"odd";
  }
  EXPECT_EQ(odd, 500);
}

// Times ordered against the middle pivot: each partitioning pass finds the latest record of
// its range in the middle, so a plain middle-pivot quicksort peels one record per pass, with
// as many nested passes as records.
std::vector<int> againstTheMiddlePivot(int count) {
  std::vector<int> position(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    position[static_cast<std::size_t>(i)] = i;
  std::vector<int> seconds(static_cast<std::size_t>(count));
  for (int right = count - 1; right >= 0; --right) {
    const auto middle = static_cast<std::size_t>(right / 2);
    const auto last = static_cast<std::size_t>(right);
    seconds[static_cast<std::size_t>(position[middle])] = right;
    std::swap(position[middle], position[last]);
  }
  return seconds;
}

TEST(RecordOrderingTest, TimesOrderedAgainstTheMiddlePivotAreSortedWithoutDeepRecursion) {
  // Deep enough to overflow the stack of a sort that recurses once per pass.
  const int count = 300000;
  Platform none;
  TEventLog reader(true, none);
  for (const int s : againstTheMiddlePivot(count))
    reader.AddRecord(at(s, u"r"));
  reader.Sort();
  ASSERT_EQ(reader.RecordCount(), static_cast<std::uint32_t>(count));
  for (std::int32_t i = 0; i < count; ++i)
    ASSERT_EQ(reader.GetRecord(i).DateTime, at(i, u"r").DateTime) << i;
}

TEST(RecordOrderingTest, ShuffledTimesWithManyEqualOnesEndInTheOrderOfThePlainQuicksort) {
  // The order of equal times as the middle-pivot quicksort gives it when it needs no bound,
  // from a simple reference of the same partitioning.
  std::vector<int> seconds;
  std::uint32_t state = 12345;
  for (int i = 0; i < 2000; ++i) {
    state = state * 1103515245u + 12345u;
    seconds.push_back(static_cast<int>((state >> 16) % 300));
  }
  std::vector<TLogRecord> records;
  for (std::size_t i = 0; i < seconds.size(); ++i)
    records.push_back(
        at(seconds[i], std::u16string(1, static_cast<char16_t>(u'A' + i % 50)).c_str()));
  std::vector<std::pair<int, std::u16string>> reference;
  for (std::size_t i = 0; i < seconds.size(); ++i)
    reference.emplace_back(seconds[i], records[i].Source);
  // The reference: the same passes, recursing into the left part always.
  auto sort = [&](auto &self, int left, int right) -> void {
    int I, J, P;
    do {
      I = left;
      J = right;
      P = (left + right) / 2;
      do {
        while (reference[static_cast<std::size_t>(I)].first <
               reference[static_cast<std::size_t>(P)].first)
          ++I;
        while (reference[static_cast<std::size_t>(J)].first >
               reference[static_cast<std::size_t>(P)].first)
          --J;
        if (I <= J) {
          if (I != J) {
            std::swap(reference[static_cast<std::size_t>(I)],
                      reference[static_cast<std::size_t>(J)]);
            if (P == I)
              P = J;
            else if (P == J)
              P = I;
          }
          ++I;
          --J;
        }
      } while (I <= J);
      if (left < J)
        self(self, left, J);
      left = I;
    } while (I < right);
  };
  sort(sort, 0, static_cast<int>(reference.size()) - 1);
  std::vector<std::u16string> expected;
  for (const auto &r : reference)
    expected.push_back(r.second);
  EXPECT_EQ(sortNames(records), expected);
}

} // namespace
} // namespace quillmark
