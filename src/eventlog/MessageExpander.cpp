// The reader's message expansion: category and description texts of a record from its source's
// message modules.
#include "eventlog/MessageExpander.h"

#include "eventlog/EventLogReader.h"
#include "eventlog/ModuleMessages.h"
#include "eventlog/PathVariables.h"
#include "eventlog/TextCase.h"
#include "platform/Registry.h"
#include "platform/ScopeExit.h"

namespace quillmark {

namespace {

// The value buffer: 8192 bytes, 4096 characters.
constexpr std::uint32_t kValueBufferBytes = 8192;

// The text of a string value of Key, or nothing when the read fails.
bool readValueText(Registry &registry, RegistryKey Key, const std::u16string &Name,
                   std::u16string &Text) {
  char16_t buffer[kValueBufferBytes / 2];
  buffer[0] = 0;
  std::uint32_t size = kValueBufferBytes;
  if (registry.queryValue(Key, Name, nullptr, reinterpret_cast<std::uint8_t *>(buffer), &size) != 0)
    return false;
  std::size_t length = 0;
  const std::size_t limit = std::min<std::size_t>(size / 2, kValueBufferBytes / 2);
  while (length < limit && buffer[length] != 0)
    ++length;
  Text.assign(buffer, length);
  return true;
}

} // namespace

// The source key's two module lists, expanded and cut into paths; none without a registry
// connection or a source key.
SourceModules MessageExpander::readSourceModules(const std::u16string &source,
                                                 const EnvironmentList *environment) {
  SourceModules modules;
  Platform &platform = reader_.platform();
  if (platform.registry == nullptr)
    return modules;
  Registry &registry = *platform.registry;
  // Connects when discovery has not (or failed); a failure is tried again with the next record.
  // The prefix is added even when Machine already begins with backslashes.
  if (reader_.registryConnection() == 0) {
    const std::u16string name = reader_.Machine().empty() ? u"" : u"\\\\" + reader_.Machine();
    RegistryKey connection = kNoRegistryKey;
    if (registry.connect(name, connection) == 0)
      reader_.adoptRegistryConnection(connection);
  }
  const RegistryHandle hkLM = reader_.registryConnection();
  if (hkLM == 0)
    return modules;
  // The key under the log name the caller gave, not the log the service opened for it.
  RegistryKey key = kNoRegistryKey;
  const std::u16string path =
      u"SYSTEM\\CurrentControlSet\\Services\\EventLog\\" + reader_.SourceName() + u"\\" + source;
  if (registry.openKey(hkLM, path, key) != 0)
    return modules;
  const ScopeExit closeKey([&] { registry.closeKey(key); });
  // "EventMessageFile", then "CategoryMessageFile"; a value that cannot be read leaves its list
  // empty.
  std::u16string text;
  if (readValueText(registry, key, u"EventMessageFile", text))
    modules.EventPaths = CutModuleList(ExpandPathVariables(platform, text, environment));
  if (readValueText(registry, key, u"CategoryMessageFile", text))
    modules.CategoryPaths = CutModuleList(ExpandPathVariables(platform, text, environment));
  return modules;
}

void MessageExpander::expand(const std::u16string &source, std::uint32_t eventId,
                             std::uint16_t categoryNumber,
                             const std::vector<std::u16string_view> &insertStrings,
                             std::u16string &categoryText, std::u16string &descriptionText) {
  Platform &platform = reader_.platform();
  ExpansionCache &cache = cache_;
  categoryText.clear();
  descriptionText.clear();

  // Within a read each source's lists, and the environment, are read once.
  SourceModules *modules = cache.active() ? cache.findSource(source) : nullptr;
  SourceModules read;
  if (modules == nullptr) {
    const EnvironmentList *environment = nullptr;
    if (cache.active()) {
      environment = cache.environment();
      if (environment == nullptr)
        environment = &cache.storeEnvironment(ReadEnvironmentList(platform));
    }
    read = readSourceModules(source, environment);
    modules = cache.active() ? &cache.storeSource(source, std::move(read)) : &read;
  }

  // Without modules there is nothing to fetch or to keep per number: one look-up of the source
  // per record.
  if (modules->CategoryPaths.empty() && modules->EventPaths.empty())
    return;

  // A module's message, fetched once per read; a module that is missing or cannot be loaded is
  // tried once per read.
  bool foundUnavailable = false;
  const auto message = [&](const std::u16string &path, std::uint32_t id) -> std::u16string {
    if (!cache.active())
      return FormatModuleMessage(platform, path, id);
    if (cache.isUnavailable(path))
      return {};
    if (const std::u16string *known = cache.findMessage(path, id))
      return *known;
    bool unavailable = false;
    std::u16string text = FormatModuleMessage(platform, path, id, &unavailable);
    if (unavailable) {
      cache.storeUnavailable(path);
      foundUnavailable = true;
      return text;
    }
    return cache.storeMessage(path, id, std::move(text));
  };

  // The last module with a non-empty text wins; a module that fails gives nothing and the next
  // one is still tried. The outcome depends on the category number alone, so a read keeps it.
  const auto fetchCategoryText = [&]() {
    std::u16string text;
    for (const std::u16string &path : modules->CategoryPaths) {
      try {
        std::u16string T = Trim(message(path, categoryNumber));
        if (!T.empty())
          text = std::move(T);
      } catch (...) {
      }
    }
    return text;
  };
  if (cache.active() && modules->CategoryPaths.empty()) {
    // No module to ask: no text, and nothing kept per category number.
  } else if (cache.active()) {
    auto found = modules->CategoryTexts.find(categoryNumber);
    if (found == modules->CategoryTexts.end())
      found = modules->CategoryTexts.emplace(categoryNumber, fetchCategoryText()).first;
    categoryText = found->second;
  } else {
    categoryText = fetchCategoryText();
  }

  // A module that lacks the message contributes nothing; of the others, the last whose
  // message gives a non-empty text wins. The messages depend on the identifier alone, so a read
  // keeps them and fills in the insert strings record by record.
  const auto eventMessages = [&]() {
    std::vector<std::u16string> messages;
    for (const std::u16string &path : modules->EventPaths) {
      try {
        std::u16string M = message(path, eventId);
        if (!M.empty())
          messages.push_back(std::move(M));
      } catch (...) {
      }
    }
    return messages;
  };
  if (cache.active() && modules->EventPaths.empty()) {
    // No module to ask: the insert text stands, and nothing is kept per identifier.
  } else if (cache.active()) {
    auto found = modules->EventMessages.find(eventId);
    if (found == modules->EventMessages.end()) {
      std::vector<MessageTemplate> templates;
      for (std::u16string &M : eventMessages())
        templates.emplace_back(std::move(M));
      found = modules->EventMessages.emplace(eventId, std::move(templates)).first;
    }
    for (auto M = found->second.rbegin(); M != found->second.rend(); ++M) {
      std::u16string T = FillTemplate(*M, insertStrings);
      if (!T.empty()) {
        descriptionText = std::move(T);
        break;
      }
    }
  } else {
    const std::vector<std::u16string> messages = eventMessages();
    for (auto M = messages.rbegin(); M != messages.rend(); ++M) {
      std::u16string T = SubstituteInserts(*M, insertStrings);
      if (!T.empty()) {
        descriptionText = std::move(T);
        break;
      }
    }
  }
  // A module that gives nothing drops out of the source's lists, which changes no text; a source
  // left without modules keeps nothing per number from then on.
  if (foundUnavailable) {
    const auto unavailable = [&](const std::u16string &path) { return cache.isUnavailable(path); };
    std::erase_if(modules->CategoryPaths, unavailable);
    std::erase_if(modules->EventPaths, unavailable);
    if (modules->CategoryPaths.empty())
      modules->CategoryTexts.clear();
    if (modules->EventPaths.empty())
      modules->EventMessages.clear();
  }
}

} // namespace quillmark
