// The filter query's test of one event: times on both sides of the day counts' start, types the
// list does not know, and a failed query.
#include "filter/FilterQuery.h"

#include "platform/CivilTime.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillmark {
namespace {

TEST(FilterQueryTest, TimesFollowEachOtherAcrossTheStartOfTheDayCounts) {
  // Before the start the whole days count back and the fraction still counts forward:
  // -1.25 is 29 December 1899 06:00 and -1.75 is 18:00 that same day.
  const auto early = FilterQuery::timeOf(-1.25);
  const auto late = FilterQuery::timeOf(-1.75);
  ASSERT_TRUE(early && late);
  EXPECT_EQ(*early, -kMsPerDay + kMsPerDay / 4);
  EXPECT_EQ(*late, -kMsPerDay + 3 * kMsPerDay / 4);
  EXPECT_LT(*early, *late);
  EXPECT_LT(*late, *FilterQuery::timeOf(0.0));
  EXPECT_EQ(*FilterQuery::timeOf(1.5), kMsPerDay + kMsPerDay / 2);
  EXPECT_FALSE(FilterQuery::timeOf(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(FilterQuery::timeOf(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(FilterQuery::timeOf(1e12));
}

TEST(FilterQueryTest, AnEventWithoutATimeFailsOnlyTimeTerms) {
  EventFields event;
  event.time = std::numeric_limits<double>::quiet_NaN();
  FilterQuery plain;
  plain.addContains(FilterQuery::Field::Source, u"");
  EXPECT_TRUE(plain.matches(event));
  FilterQuery after;
  after.addAfter(0);
  EXPECT_FALSE(after.matches(event));
}

TEST(FilterQueryTest, ATypeOutsideTheFiveMatchesOnlyWithoutATypeTerm) {
  EventFields event;
  event.type = static_cast<TEventType>(7);
  EXPECT_TRUE(FilterQuery().matches(event));
  FilterQuery typed;
  typed.addTypes(0x1F);
  typed.addIds({{0, 10}});
  EXPECT_TRUE(typed.matches(event)); // all five named: no restriction
  FilterQuery errors;
  errors.addTypes(1);
  EXPECT_FALSE(errors.matches(event));
  event.type = etError;
  EXPECT_TRUE(errors.matches(event));
}

TEST(FilterQueryTest, AFailedQueryForgetsItsTermsAndMatchesEverything) {
  FilterQuery query;
  query.addIds({{5, 5}});
  EventFields event;
  EXPECT_FALSE(query.matches(event));
  query.fail(u"why");
  EXPECT_TRUE(query.failed());
  EXPECT_TRUE(query.empty());
  EXPECT_EQ(query.error(), u"why");
  EXPECT_TRUE(query.matches(event));
}

} // namespace
} // namespace quillmark
