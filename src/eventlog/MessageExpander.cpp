// The reader's message expansion: category and description texts of a record from its source's
// message modules.
#include "eventlog/MessageExpander.h"

#include "eventlog/EventLogReader.h"
#include "eventlog/ModuleMessages.h"
#include "eventlog/PathVariables.h"
#include "eventlog/TextCase.h"
#include "platform/FileSystem.h"
#include "platform/MessageModules.h"
#include "platform/Registry.h"
#include "platform/ScopeExit.h"

#include <algorithm>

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

std::uintptr_t MessageExpander::registryConnection() {
  Platform &platform = reader_.platform();
  if (platform.registry == nullptr)
    return 0;
  // Connects when discovery has not (or failed); a failure is tried again with the next record.
  // The prefix is added even when Machine already begins with backslashes.
  if (reader_.registryConnection() == 0) {
    const std::u16string name = reader_.Machine().empty() ? u"" : u"\\\\" + reader_.Machine();
    RegistryKey connection = kNoRegistryKey;
    if (platform.registry->connect(name, connection) == 0)
      reader_.adoptRegistryConnection(connection);
  }
  return reader_.registryConnection();
}

// The source key's module lists, expanded and cut into paths; none without a registry
// connection or a source key.
SourceModules MessageExpander::readSourceModules(const std::u16string &source,
                                                 const EnvironmentList *environment) {
  SourceModules modules;
  Platform &platform = reader_.platform();
  const RegistryHandle hkLM = registryConnection();
  if (hkLM == 0)
    return modules;
  Registry &registry = *platform.registry;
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
  if (readValueText(registry, key, u"ParameterMessageFile", text))
    modules.ParameterPaths = CutModuleList(ExpandPathVariables(platform, text, environment));
  return modules;
}

// The publisher key of a provider: the three module names, each expanded (the first of a list).
PublisherModules MessageExpander::readPublisherModules(const ProviderGuid &guid,
                                                       const EnvironmentList *environment) {
  PublisherModules modules;
  Platform &platform = reader_.platform();
  const RegistryHandle hkLM = registryConnection();
  if (hkLM == 0)
    return modules;
  Registry &registry = *platform.registry;
  RegistryKey key = kNoRegistryKey;
  const std::u16string path =
      u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WINEVT\\Publishers\\" + guidText(guid);
  if (registry.openKey(hkLM, path, key) != 0)
    return modules;
  const ScopeExit closeKey([&] { registry.closeKey(key); });
  modules.Registered = true;
  const auto modulePath = [&](const char16_t *name) {
    std::u16string text;
    if (!readValueText(registry, key, name, text))
      return std::u16string();
    for (std::u16string &item : CutModuleList(ExpandPathVariables(platform, text, environment)))
      if (!item.empty())
        return std::move(item);
    return std::u16string();
  };
  modules.ResourcePath = modulePath(u"ResourceFileName");
  modules.MessagePath = modulePath(u"MessageFileName");
  if (std::u16string parameters = modulePath(u"ParameterFileName"); !parameters.empty())
    modules.ParameterPaths.push_back(std::move(parameters));
  return modules;
}

const EnvironmentList *MessageExpander::environment() {
  if (!cache_.active())
    return nullptr;
  if (const EnvironmentList *known = cache_.environment())
    return known;
  return &cache_.storeEnvironment(ReadEnvironmentList(reader_.platform()));
}

std::u16string MessageExpander::moduleMessage(const std::u16string &path, std::uint32_t id,
                                              bool *foundUnavailable) {
  Platform &platform = reader_.platform();
  if (!cache_.active())
    return FormatModuleMessage(platform, path, id);
  if (cache_.isUnavailable(path))
    return {};
  if (const std::u16string *known = cache_.findMessage(path, id))
    return *known;
  bool unavailable = false;
  std::u16string text = FormatModuleMessage(platform, path, id, &unavailable);
  if (unavailable) {
    cache_.storeUnavailable(path);
    if (foundUnavailable != nullptr)
      *foundUnavailable = true;
    return text;
  }
  return cache_.storeMessage(path, id, std::move(text));
}

const std::vector<std::u16string_view> &
MessageExpander::resolveParameters(const std::vector<std::u16string> &paths,
                                   const std::vector<std::u16string_view> &insertStrings) {
  const auto hasReference = [](std::u16string_view text) {
    for (std::size_t p = text.find(u"%%"); p != std::u16string_view::npos;
         p = text.find(u"%%", p + 1))
      if (p + 2 < text.size() && text[p + 2] >= u'0' && text[p + 2] <= u'9')
        return true;
    return false;
  };
  if (paths.empty() || std::none_of(insertStrings.begin(), insertStrings.end(), hasReference))
    return insertStrings;
  resolvedStorage_.clear();
  for (const std::u16string_view text : insertStrings) {
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
      const std::size_t p = text.find(u"%%", i);
      std::size_t end = p == std::u16string_view::npos ? text.size() : p + 2;
      while (end < text.size() && end - p - 2 < 10 && text[end] >= u'0' && text[end] <= u'9')
        ++end;
      if (p == std::u16string_view::npos || end == p + 2) {
        const std::size_t stop = p == std::u16string_view::npos ? text.size() : p + 2;
        out.append(text.substr(i, stop - i));
        i = stop;
        continue;
      }
      out.append(text.substr(i, p - i));
      std::uint64_t number = 0;
      for (std::size_t d = p + 2; d < end; ++d)
        number = number * 10 + (text[d] - u'0');
      std::u16string parameter;
      if (number <= 0xFFFFFFFFu)
        for (const std::u16string &path : paths) {
          parameter = moduleMessage(path, static_cast<std::uint32_t>(number));
          if (!parameter.empty())
            break;
        }
      // A reference no module resolves stays as it stands.
      out.append(parameter.empty() ? text.substr(p, end - p) : std::u16string_view(parameter));
      i = end;
    }
    resolvedStorage_.push_back(std::move(out));
  }
  resolved_.assign(resolvedStorage_.begin(), resolvedStorage_.end());
  return resolved_;
}

bool MessageExpander::expandFromManifest(const RecordProvider &provider, std::uint32_t eventId,
                                         const std::vector<std::u16string_view> &insertStrings,
                                         std::u16string &categoryText,
                                         std::u16string &descriptionText) {
  Platform &platform = reader_.platform();
  if (platform.messageModules == nullptr || platform.fileSystem == nullptr)
    return false;
  PublisherModules *publisher = cache_.active() ? cache_.findPublisher(provider.guid) : nullptr;
  PublisherModules read;
  if (publisher == nullptr) {
    read = readPublisherModules(provider.guid, environment());
    publisher = cache_.active() ? &cache_.storePublisher(provider.guid, std::move(read)) : &read;
  }
  if (!publisher->Registered || publisher->ResourcePath.empty())
    return false;
  // The manifest's message identifiers for the event, looked up once per read.
  const std::uint32_t key = (eventId & 0xFFFF) << 8 | provider.version;
  auto found = publisher->Events.find(key);
  if (found == publisher->Events.end()) {
    std::optional<MessageModules::ManifestMessages> messages;
    const std::u16string &path = publisher->ResourcePath;
    if (!cache_.isUnavailable(path) && platform.fileSystem->fileExists(path)) {
      MessageModules &modules = *platform.messageModules;
      std::uint32_t error = 0;
      const ModuleHandle module = modules.loadAsDataFile(path, error);
      if (module != kNoModule) {
        MessageModules::ManifestMessages ids;
        if (modules.manifestMessages(module, provider.guid, static_cast<std::uint16_t>(eventId),
                                     provider.version, ids))
          messages = ids;
        modules.freeLibrary(module);
      } else if (cache_.active()) {
        cache_.storeUnavailable(path);
      }
    }
    found = publisher->Events.emplace(key, messages).first;
  }
  const auto &messages = found->second;
  if (!messages || messages->event == MessageModules::kNoManifestMessage)
    return false;
  // Without a message module of its own the manifest's module holds the messages.
  const std::u16string &messagePath =
      publisher->MessagePath.empty() ? publisher->ResourcePath : publisher->MessagePath;
  const std::u16string message = moduleMessage(messagePath, messages->event);
  if (message.empty())
    return false;
  descriptionText =
      SubstituteInserts(message, resolveParameters(publisher->ParameterPaths, insertStrings));
  if (messages->task != MessageModules::kNoManifestMessage)
    categoryText = Trim(moduleMessage(messagePath, messages->task));
  return true;
}

void MessageExpander::expand(const std::u16string &source, std::uint32_t eventId,
                             std::uint16_t categoryNumber,
                             const std::vector<std::u16string_view> &recordStrings,
                             std::u16string &categoryText, std::u16string &descriptionText,
                             const RecordProvider *provider) {
  Platform &platform = reader_.platform();
  ExpansionCache &cache = cache_;
  categoryText.clear();
  descriptionText.clear();
  if (provider != nullptr) {
    if (expandFromManifest(*provider, eventId, recordStrings, categoryText, descriptionText))
      return;
    categoryText.clear();
    descriptionText.clear();
  }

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
  // %%n references in the insert strings, resolved through the source's parameter modules.
  const std::vector<std::u16string_view> &insertStrings =
      resolveParameters(modules->ParameterPaths, recordStrings);

  // A module's message, fetched once per read; a module that is missing or cannot be loaded is
  // tried once per read.
  bool foundUnavailable = false;
  const auto message = [&](const std::u16string &path, std::uint32_t id) {
    return moduleMessage(path, id, &foundUnavailable);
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
