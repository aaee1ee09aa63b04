// The reader's message expansion: category and description texts of a record from its source's
// message modules, with what one read has already fetched kept for the records after it.
#pragma once

#include "eventlog/ExpansionCache.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

class TEventLog;

// Owned by a reader and used only through it: it asks the reader for its platform, computer and
// log name, and opens the reader's registry connection when discovery has not. Between
// startRead and finishRead it keeps module lists, the environment and messages; outside a read
// every call reads the registry and the modules afresh.
class MessageExpander {
public:
  explicit MessageExpander(TEventLog &reader) : reader_(reader) {}
  MessageExpander(const MessageExpander &) = delete;
  MessageExpander &operator=(const MessageExpander &) = delete;

  void startRead() { cache_.start(); }
  void finishRead() { cache_.finish(); }

  // Category and description texts for one record; either may come back empty. insertStrings
  // are the record's insert strings as stored.
  void expand(const std::u16string &source, std::uint32_t eventId, std::uint16_t categoryNumber,
              const std::vector<std::u16string_view> &insertStrings, std::u16string &categoryText,
              std::u16string &descriptionText);

private:
  SourceModules readSourceModules(const std::u16string &source, const EnvironmentList *environment);

  TEventLog &reader_;
  ExpansionCache cache_;
};

} // namespace quillmark
