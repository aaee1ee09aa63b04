// What message expansion keeps during one read: module lists per source, the environment, and
// the messages already fetched. Every text comes out as it would without it.
#pragma once

#include "eventlog/ModuleMessages.h"
#include "eventlog/PathVariables.h"
#include "platform/MessageModules.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quillmark {

// The module paths of one source: its "CategoryMessageFile" and "EventMessageFile" lists,
// expanded and cut; within a read also what its modules gave: the category text per category
// number and, per event identifier, the non-empty messages in module order.
struct SourceModules {
  std::vector<std::u16string> CategoryPaths;
  std::vector<std::u16string> EventPaths;
  // "ParameterMessageFile": the modules %%n references in insert strings point into.
  std::vector<std::u16string> ParameterPaths;
  std::unordered_map<std::uint32_t, std::u16string> CategoryTexts;
  std::unordered_map<std::uint32_t, std::vector<MessageTemplate>> EventMessages;
};

// The modules of a manifest provider, from its publisher key (WINEVT\Publishers\{GUID}): the
// one holding the manifest, the one holding its messages and the one holding the parameter
// messages; within a read also what the manifest gave per event identifier and version (nothing
// when it lacks the event or the module is missing).
struct PublisherModules {
  bool Registered = false;
  std::u16string ResourcePath;
  std::u16string MessagePath;
  std::vector<std::u16string> ParameterPaths; // none or one
  std::unordered_map<std::uint32_t, std::optional<MessageModules::ManifestMessages>> Events;
};

// Texts as keys, compared a block at a time: the lookup runs for every record of a read.
struct CacheTextHash {
  std::size_t operator()(const std::u16string &text) const {
    return std::hash<std::u16string_view>()(text);
  }
};
struct CacheTextEqual {
  bool operator()(const std::u16string &a, const std::u16string &b) const {
    return a.size() == b.size() &&
           std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
  }
};

// Filled only between start and finish, which the read calls at its start and end; outside a
// read nothing is kept, so a call from outside a read (a test, a single record) reads the
// registry and the modules afresh.
class ExpansionCache {
public:
  void start() {
    clear();
    active_ = true;
  }
  void finish() {
    clear();
    active_ = false;
  }
  bool active() const { return active_; }

  SourceModules *findSource(const std::u16string &source) {
    const auto it = sources_.find(source);
    return it == sources_.end() ? nullptr : &it->second;
  }
  SourceModules &storeSource(const std::u16string &source, SourceModules modules) {
    return sources_.insert_or_assign(source, std::move(modules)).first->second;
  }

  PublisherModules *findPublisher(const ProviderGuid &guid) {
    const auto it = publishers_.find(guid);
    return it == publishers_.end() ? nullptr : &it->second;
  }
  PublisherModules &storePublisher(const ProviderGuid &guid, PublisherModules modules) {
    return publishers_.insert_or_assign(guid, std::move(modules)).first->second;
  }

  const EnvironmentList *environment() const { return environment_ ? &*environment_ : nullptr; }
  const EnvironmentList &storeEnvironment(EnvironmentList list) {
    return environment_.emplace(std::move(list));
  }

  const std::u16string *findMessage(const std::u16string &module, std::uint32_t id) const {
    const auto it = messages_.find(module);
    if (it == messages_.end())
      return nullptr;
    const auto found = it->second.find(id);
    return found == it->second.end() ? nullptr : &found->second;
  }
  const std::u16string &storeMessage(const std::u16string &module, std::uint32_t id,
                                     std::u16string text) {
    return messages_[module].insert_or_assign(id, std::move(text)).first->second;
  }

  // Modules that did not exist or could not be loaded: they give no message for the rest of
  // the read and are not tried again.
  bool isUnavailable(const std::u16string &module) const {
    return !unavailable_.empty() && unavailable_.count(module) != 0;
  }
  void storeUnavailable(const std::u16string &module) { unavailable_.insert(module); }

private:
  void clear() {
    sources_.clear();
    publishers_.clear();
    environment_.reset();
    messages_.clear();
    unavailable_.clear();
  }

  bool active_ = false;
  std::unordered_map<std::u16string, SourceModules, CacheTextHash, CacheTextEqual> sources_;
  struct GuidHash {
    std::size_t operator()(const ProviderGuid &guid) const {
      return std::hash<std::string_view>()(
          std::string_view(reinterpret_cast<const char *>(guid.data()), guid.size()));
    }
  };
  std::unordered_map<ProviderGuid, PublisherModules, GuidHash> publishers_;
  std::optional<EnvironmentList> environment_;
  std::unordered_map<std::u16string, std::unordered_map<std::uint32_t, std::u16string>,
                     CacheTextHash, CacheTextEqual>
      messages_;
  std::unordered_set<std::u16string, CacheTextHash, CacheTextEqual> unavailable_;
};

} // namespace quillmark
