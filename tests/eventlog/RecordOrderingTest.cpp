// Ordering the reader's records by time, equal times included.
#include "eventlog/EventLogReader.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace quillmark
