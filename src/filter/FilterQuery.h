// A parsed filter: terms that must all hold for an event to be shown, or the reason the text
// could not be read.
#pragma once

#include "eventlog/EventFields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// Made by parseFilter(). A query with an error, like an empty one, matches every event: a text
// that cannot be read hides nothing, and error() says why.
class FilterQuery {
public:
  // The text fields a term looks into.
  enum class Field : std::uint8_t { Source, Category, User, Computer, Description };

  // Event numbers first to last, both included.
  struct IdRange {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
  };

  // An event time as milliseconds on one straight line through the day counts, so that times
  // before and after the start of the day counts compare as they follow each other.
  static std::optional<std::int64_t> timeOf(DayCount value);

  bool matches(const EventFields &event) const;

  // No terms: every event matches.
  bool empty() const;
  bool failed() const { return !error_.empty(); }
  const std::u16string &error() const { return error_; }

  // The field contains needle, case-blind by the reader's Unicode upper case.
  void addContains(Field field, std::u16string_view needle);
  // The event number is in one of the ranges.
  void addIds(std::vector<IdRange> ranges);
  // The event's type is one of the types; bit n stands for the type with ordinal n.
  void addTypes(std::uint8_t typeBits);
  // The event's time is at or after the moment.
  void addAfter(std::int64_t moment);
  // The event's time is before the moment.
  void addBefore(std::int64_t moment);
  // Drops every term and keeps the reason.
  void fail(std::u16string why);

private:
  struct Contains {
    Field field;
    std::u16string upperNeedle;
  };

  std::vector<Contains> contains_;
  std::vector<std::vector<IdRange>> ids_;
  std::uint8_t typeBits_ = 0x1F;
  std::optional<std::int64_t> after_;
  std::optional<std::int64_t> before_;
  std::u16string error_;
};

} // namespace quillmark
