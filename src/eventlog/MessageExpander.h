// The reader's message expansion: category and description texts of a record from its source's
// message modules, with what one read has already fetched kept for the records after it.
#pragma once

#include "eventlog/ExpansionCache.h"
#include "platform/RecordProvider.h"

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
  // are the record's insert strings as stored. A record of a modern event names its provider:
  // the description comes from the provider's manifest when its publisher is registered and
  // its modules give the event's message, else from the source's modules as for a classic
  // record.
  void expand(const std::u16string &source, std::uint32_t eventId, std::uint16_t categoryNumber,
              const std::vector<std::u16string_view> &insertStrings, std::u16string &categoryText,
              std::u16string &descriptionText, const RecordProvider *provider = nullptr);

private:
  // Opens the reader's registry connection when there is none; 0 when it cannot.
  std::uintptr_t registryConnection();
  SourceModules readSourceModules(const std::u16string &source, const EnvironmentList *environment);
  PublisherModules readPublisherModules(const ProviderGuid &guid,
                                        const EnvironmentList *environment);
  const EnvironmentList *environment();
  // A module's message with its inserts left in place, kept for the rest of a read; a module
  // that cannot be loaded is tried once per read, and foundUnavailable, when given, is set then.
  std::u16string moduleMessage(const std::u16string &path, std::uint32_t id,
                               bool *foundUnavailable = nullptr);
  // The texts of a modern event from its provider's manifest; false when they cannot be had.
  bool expandFromManifest(const RecordProvider &provider, std::uint32_t eventId,
                          const std::vector<std::u16string_view> &insertStrings,
                          std::u16string &categoryText, std::u16string &descriptionText);
  // Insert strings with each %%n replaced by parameter message n of the first of paths that has
  // it; the strings themselves (in storage) when none holds a reference.
  const std::vector<std::u16string_view> &
  resolveParameters(const std::vector<std::u16string> &paths,
                    const std::vector<std::u16string_view> &insertStrings);

  TEventLog &reader_;
  ExpansionCache cache_;
  std::vector<std::u16string> resolvedStorage_;
  std::vector<std::u16string_view> resolved_;
};

} // namespace quillmark
