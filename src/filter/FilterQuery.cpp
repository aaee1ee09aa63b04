// A parsed filter and its test of one event.
#include "filter/FilterQuery.h"

#include "eventlog/TextCase.h"
#include "platform/CivilTime.h"

#include <algorithm>
#include <cmath>

namespace quillmark {

namespace {

// Whether upperNeedle occurs in text once text is upper-cased unit by unit; no copy is made.
bool containsUpper(std::u16string_view text, std::u16string_view upperNeedle) {
  if (upperNeedle.size() > text.size())
    return false;
  const std::size_t lastStart = text.size() - upperNeedle.size();
  for (std::size_t start = 0; start <= lastStart; ++start) {
    std::size_t i = 0;
    while (i < upperNeedle.size() && UnicodeUpperCase(text[start + i]) == upperNeedle[i])
      ++i;
    if (i == upperNeedle.size())
      return true;
  }
  return false;
}

std::u16string_view fieldOf(const EventFields &event, FilterQuery::Field field) {
  switch (field) {
  case FilterQuery::Field::Source:
    return event.source;
  case FilterQuery::Field::Category:
    return event.category;
  case FilterQuery::Field::User:
    return event.user;
  case FilterQuery::Field::Computer:
    return event.computer;
  case FilterQuery::Field::Description:
    return event.description;
  }
  return {};
}

// Day counts as far as the grid's dates reach (years 1 to 9999), so the milliseconds never
// overflow.
constexpr double kFirstDay = -693594.0;
constexpr double kPastLastDay = 2958466.0;

} // namespace

std::optional<std::int64_t> FilterQuery::timeOf(DayCount value) {
  if (!std::isfinite(value) || value < kFirstDay || value >= kPastLastDay)
    return std::nullopt;
  // The whole days count from the epoch and the fraction's magnitude is the time of day, also
  // for days before the epoch.
  const double whole = std::trunc(value);
  const auto days = static_cast<std::int64_t>(whole);
  const auto ofDay = static_cast<std::int64_t>(
      std::llround(std::fabs(value - whole) * static_cast<double>(kMsPerDay)));
  return days * kMsPerDay + ofDay;
}

bool FilterQuery::matches(const EventFields &event) const {
  if (failed())
    return true;
  const auto ordinal = static_cast<unsigned>(event.type);
  if (typeBits_ != 0x1F && (ordinal > 4 || (typeBits_ >> ordinal & 1u) == 0))
    return false;
  for (const std::vector<IdRange> &ranges : ids_)
    if (std::none_of(ranges.begin(), ranges.end(), [&](const IdRange &range) {
          return event.eventId >= range.first && event.eventId <= range.last;
        }))
      return false;
  if (after_ || before_) {
    const std::optional<std::int64_t> time = timeOf(event.time);
    if (!time || (after_ && *time < *after_) || (before_ && *time >= *before_))
      return false;
  }
  for (const Contains &term : contains_)
    if (!containsUpper(fieldOf(event, term.field), term.upperNeedle))
      return false;
  return true;
}

bool FilterQuery::empty() const {
  return contains_.empty() && ids_.empty() && typeBits_ == 0x1F && !after_ && !before_;
}

void FilterQuery::addContains(Field field, std::u16string_view needle) {
  contains_.push_back({field, UnicodeUpperCase(std::u16string(needle))});
}

void FilterQuery::addIds(std::vector<IdRange> ranges) {
  ids_.push_back(std::move(ranges));
}

void FilterQuery::addTypes(std::uint8_t typeBits) {
  typeBits_ &= typeBits;
}

void FilterQuery::addAfter(std::int64_t moment) {
  after_ = after_ ? std::max(*after_, moment) : moment;
}

void FilterQuery::addBefore(std::int64_t moment) {
  before_ = before_ ? std::min(*before_, moment) : moment;
}

void FilterQuery::fail(std::u16string why) {
  *this = FilterQuery();
  error_ = std::move(why);
}

} // namespace quillmark
