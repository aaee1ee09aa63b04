/*
 * Serves message lookups for PE files found inside an offline system's root, reading each file
 * into memory and parsing it once. loadAsDataFile maps a Windows path to a file, takes its parsed
 * module from byPath_ (keyed by canonical path, size and write time) and hands out a fresh handle
 * in modules_; freeLibrary drops only that handle. formatMessage looks in the handle's module,
 * then in the system module, choosing a table language and turning to a .mui language file when a
 * module has no table of its own. The system module, each language file and each manifest is
 * searched for once and remembered, even when the search found nothing.
 */
#include "platform/offline/messages/OfflineMessageModules.h"

#include "platform/AsciiCase.h"
#include "platform/ErrorCodes.h"
#include "platform/offline/messages/LanguageChoice.h"
#include "platform/offline/messages/MessageFormatter.h"
#include "platform/offline/messages/MessageTable.h"

#include <cstring>
#include <fstream>

namespace quillmark {

namespace {

// Larger files are not taken for message modules.
constexpr std::uintmax_t kMaxModuleBytes = 512u << 20;

} // namespace

// When userLanguage is empty, the locale environment decides the user's language once, here, and
// later calls never consult it again.
OfflineMessageModules::OfflineMessageModules(WindowsPathMapper paths,
                                             std::optional<std::uint16_t> userLanguage,
                                             Registry *registry)
    : paths_(std::move(paths)),
      userLanguage_(userLanguage ? *userLanguage : userLanguageFromEnvironment()),
      registry_(registry) {}

OfflineMessageModules::~OfflineMessageModules() = default;

// Maps each failure to its own error: not a regular file gives file-not-found; an unreadable size
// or one over 512 MiB gives bad-exe-format; a failed open or short read gives access-denied; bytes
// that are not a PE image give bad-exe-format.
std::unique_ptr<OfflineMessageModules::Module>
OfflineMessageModules::readModule(const std::filesystem::path &file, std::uint32_t &error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    error = kErrorFileNotFound;
    return nullptr;
  }
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec || size > kMaxModuleBytes) {
    error = kErrorBadExeFormat;
    return nullptr;
  }
  auto module = std::make_unique<Module>();
  module->bytes.resize(static_cast<std::size_t>(size));
  std::ifstream in(file, std::ios::binary);
  if (!in || !in.read(reinterpret_cast<char *>(module->bytes.data()),
                      static_cast<std::streamsize>(module->bytes.size()))) {
    error = kErrorAccessDenied;
    return nullptr;
  }
  module->image = PeImage::parse(module->bytes);
  if (!module->image) {
    error = kErrorBadExeFormat;
    return nullptr;
  }
  error = kErrorSuccess;
  return module;
}

std::shared_ptr<const OfflineMessageModules::Module>
OfflineMessageModules::sharedModule(const std::filesystem::path &file, std::uint32_t &error) {
  std::error_code ec;
  // A cached module is reused only under the same canonical path and with an unchanged size and
  // write time, so a file replaced on disk is read again.
  const std::string key = std::filesystem::canonical(file, ec).string();
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  const auto written = std::filesystem::last_write_time(file, ec);
  if (!ec) {
    const auto found = byPath_.find(key);
    if (found != byPath_.end() && found->second.size == size && found->second.written == written) {
      error = kErrorSuccess;
      return found->second.module;
    }
  }
  std::shared_ptr<const Module> module = readModule(file, error);
  // Counts every read attempt, including ones that failed.
  ++filesRead_;
  // A module whose path or time stamp could not be read is still returned, but it is not cached.
  if (!module || ec) {
    return module;
  }
  // Modules no handle uses any more are let go when many have gathered.
  constexpr std::size_t kMaxCached = 64;
  // Evicts only entries whose sole owner is the cache, that is, those no handle, language-file
  // link or caller still holds. If every entry is in use, nothing is evicted and the map keeps
  // growing past 64.
  if (byPath_.size() >= kMaxCached) {
    std::erase_if(byPath_, [](const auto &entry) { return entry.second.module.use_count() == 1; });
  }
  byPath_[key] = Cached{size, written, module};
  return module;
}

ModuleHandle OfflineMessageModules::loadAsDataFile(const std::u16string &path,
                                                   std::uint32_t &error) {
  const auto file = paths_.map(path);
  if (!file) {
    error = kErrorFileNotFound;
    return kNoModule;
  }
  auto module = sharedModule(*file, error);
  if (!module) {
    return kNoModule;
  }
  // Only the first load that the mapper can place below the root records the module's components;
  // a module shared through the cache keeps them from then on.
  if (module->components.empty()) {
    if (auto components = paths_.componentsBelowRoot(path))
      module->components = std::move(*components);
  }
  // Each load yields a distinct handle, even for the same file: 0x10000, then 0x20000, and so on.
  const ModuleHandle handle = nextHandle_;
  nextHandle_ += 0x10000;
  modules_.emplace(handle, std::move(module));
  return handle;
}

// Releases only the handle; the parsed module stays in byPath_ until it is evicted there.
bool OfflineMessageModules::freeLibrary(ModuleHandle module) {
  return modules_.erase(module) == 1;
}

// Reads its files directly rather than through byPath_, so the system module is not shared with
// loaded handles. It takes the first file whose message table (name 1) exists. A null result is
// remembered too, so the search runs only once.
const OfflineMessageModules::Module *OfflineMessageModules::systemModule() {
  if (!systemLooked_) {
    systemLooked_ = true;
    for (const char16_t *name : {u"kernelbase.dll", u"kernel32.dll"}) {
      const auto file = paths_.resolve({u"System32", name});
      if (!file) {
        continue;
      }
      std::uint32_t error = 0;
      auto module = readModule(*file, error);
      if (module && !module->image->resources(kResourceTypeMessageTable, 1, error).empty()) {
        system_ = std::move(module);
        break;
      }
    }
  }
  return system_.get();
}

namespace {

// Reads a string or multi-string value of key path under HKEY_LOCAL_MACHINE; its texts in order.
std::vector<std::u16string> registryTexts(Registry &registry, const std::u16string &path,
                                          const std::u16string &name) {
  std::vector<std::u16string> texts;
  RegistryKey hklm = kNoRegistryKey;
  if (registry.connect(u"", hklm) != kErrorSuccess)
    return texts;
  RegistryKey key = kNoRegistryKey;
  if (registry.openKey(hklm, path, key) == kErrorSuccess) {
    std::uint32_t size = 0;
    if (registry.queryValue(key, name, nullptr, nullptr, &size) == kErrorSuccess && size > 0 &&
        size <= 65536) {
      std::vector<std::uint8_t> data(size);
      if (registry.queryValue(key, name, nullptr, data.data(), &size) == kErrorSuccess) {
        std::u16string text;
        // Bytes are read as little-endian UTF-16 pairs, and an odd trailing byte is dropped. Each
        // NUL ends one text, and empty texts are skipped: the bytes 'a',0,0,0,0,0,'b',0 give {"a",
        // "b"}.
        for (std::size_t i = 0; i + 1 < size; i += 2) {
          const auto c = static_cast<char16_t>(data[i] | data[i + 1] << 8);
          if (c != 0) {
            text.push_back(c);
          } else if (!text.empty()) {
            texts.push_back(std::move(text));
            text.clear();
          }
        }
        if (!text.empty())
          texts.push_back(std::move(text));
      }
    }
    registry.closeKey(key);
  }
  registry.closeKey(hklm);
  return texts;
}

} // namespace

const std::vector<std::u16string> &OfflineMessageModules::languageFolders() {
  if (languageFolders_)
    return *languageFolders_;
  std::vector<std::u16string> folders;
  if (registry_ != nullptr) {
    folders = registryTexts(*registry_, u"SYSTEM\\CurrentControlSet\\Control\\MUI\\Settings",
                            u"PreferredUILanguages");
    for (const std::u16string &code :
         registryTexts(*registry_, u"SYSTEM\\CurrentControlSet\\Control\\Nls\\Language",
                       u"InstallLanguage")) {
      std::uint32_t language = 0;
      // Accepts only exactly four hex digits. "0409" folds to 0x0409, while "409" or "04G9" is
      // skipped.
      bool hex = code.size() == 4;
      for (const char16_t c : code) {
        const int digit = ascii::hexDigit(c);
        hex = hex && digit >= 0;
        language = language << 4 | static_cast<std::uint32_t>(digit < 0 ? 0 : digit);
      }
      if (hex)
        if (const auto tag = languageTag(static_cast<std::uint16_t>(language)); !tag.empty())
          folders.push_back(tag);
    }
  }
  // en-US is always the last folder tried, with or without a registry.
  folders.push_back(u"en-US");
  return languageFolders_.emplace(std::move(folders));
}

const OfflineMessageModules::Module *OfflineMessageModules::languageFileOf(const Module &module) {
  if (!module.languageFileLooked) {
    module.languageFileLooked = true;
    if (!module.components.empty()) {
      for (const std::u16string &folder : languageFolders()) {
        // For components {System32, quillnet.dll} and folder en-US, this builds {System32, en-US,
        // quillnet.dll.mui}.
        std::vector<std::u16string> components = module.components;
        components.back() += u".mui";
        components.insert(components.end() - 1, folder);
        const auto file = paths_.resolve(components);
        if (!file)
          continue;
        std::uint32_t error = 0;
        // Loaded through the shared cache, so a language file used by many modules is read only
        // once.
        if (auto found = sharedModule(*file, error)) {
          module.languageFile = std::move(found);
          break;
        }
      }
    }
  }
  return module.languageFile.get();
}

std::optional<std::u16string> OfflineMessageModules::findMessage(const Module &module,
                                                                 std::uint32_t id,
                                                                 std::uint32_t languageId,
                                                                 std::uint32_t &error) {
  // Any error these lookups set is left in place when nullopt is returned below.
  const auto tables = module.image->resources(kResourceTypeMessageTable, 1, error);
  if (tables.empty()) {
    const Module *languageFile = languageFileOf(module);
    // The self check stops a module from being its own language file.
    if (languageFile == nullptr || languageFile == &module)
      return std::nullopt;
    // Recursing only into a language file that has its own table ends the recursion after one
    // step.
    const auto own = languageFile->image->resources(kResourceTypeMessageTable, 1, error);
    if (own.empty())
      return std::nullopt;
    return findMessage(*languageFile, id, languageId, error);
  }
  std::vector<std::uint16_t> languages;
  for (const auto &table : tables) {
    languages.push_back(table.language);
  }
  // chosen is an index into tables, picked by the requested language and the user's language.
  const auto chosen = chooseLanguage(languages, languageId, userLanguage_);
  if (!chosen) {
    error = kErrorResourceLangNotFound;
    return std::nullopt;
  }
  // Success or message-not-found is set only once a table is reached.
  auto message = MessageTable(tables[*chosen].data).find(id);
  error = message ? kErrorSuccess : kErrorMessageNotFound;
  return message;
}

bool OfflineMessageModules::manifestMessages(ModuleHandle module, const ProviderGuid &provider,
                                             std::uint16_t eventId, std::uint8_t version,
                                             ManifestMessages &out) {
  const auto it = modules_.find(module);
  if (it == modules_.end())
    return false;
  const Module &found = *it->second;
  if (!found.manifestLooked) {
    found.manifestLooked = true;
    std::uint32_t error = 0;
    // Takes the first WEVT_TEMPLATE language version that parses. A module without one is
    // remembered as having no manifest.
    for (const auto &resource : found.image->resources(u"WEVT_TEMPLATE", 1, error)) {
      found.manifest = WevtManifest::parse(resource.data);
      if (found.manifest)
        break;
    }
  }
  if (!found.manifest)
    return false;
  const auto *described = found.manifest->findProvider(provider);
  const auto *event = described == nullptr ? nullptr : described->findEvent(eventId, version);
  if (event == nullptr)
    return false;
  out.event = event->messageId;
  const auto *task = described->findTask(event->task);
  // A found event with no matching task still succeeds, and reports kNoManifestMessage for the
  // task.
  out.task = task == nullptr ? kNoManifestMessage : task->messageId;
  return true;
}

std::uint32_t OfflineMessageModules::formatMessage(std::uint32_t flags, ModuleHandle module,
                                                   std::uint32_t messageId,
                                                   std::uint32_t languageId, char16_t *buffer,
                                                   std::uint32_t bufferChars,
                                                   std::uint32_t &error) {
  const bool fromModule = (flags & kFormatMessageFromHModule) != 0;
  const bool fromSystem = (flags & kFormatMessageFromSystem) != 0;
  // Only fetching a message with its inserts left in place is offered here.
  if ((flags & kFormatMessageIgnoreInserts) == 0 || (flags & kFormatMessageFromString) != 0 ||
      (!fromModule && !fromSystem) || buffer == nullptr) {
    // Only fetching a message with its inserts left in place is offered here.
    error = kErrorInvalidParameter;
    return 0;
  }
  std::optional<std::u16string> definition;
  // This stays the result when fromModule is given with kNoModule and fromSystem is not set.
  error = kErrorMessageNotFound;
  // A handle that is not kNoModule but is not in modules_ fails at once, without falling back to
  // the system table.
  if (fromModule && module != kNoModule) {
    const auto it = modules_.find(module);
    if (it == modules_.end()) {
      error = kErrorInvalidHandle;
      return 0;
    }
    definition = findMessage(*it->second, messageId, languageId, error);
  }
  if (!definition && fromSystem) {
    if (const Module *system = systemModule()) {
      definition = findMessage(*system, messageId, languageId, error);
    } else {
      error = kErrorMessageNotFound;
    }
  }
  if (!definition) {
    return 0;
  }
  std::u16string text;
  error = formatIgnoringInserts(*definition, flags & kFormatMessageMaxWidthMask, text);
  if (error != kErrorSuccess) {
    return 0;
  }
  // The terminating NUL needs room too: a 5-character text needs bufferChars of at least 6. The
  // return value leaves out the NUL.
  if (text.size() + 1 > bufferChars) {
    error = kErrorInsufficientBuffer;
    return 0;
  }
  std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
  buffer[text.size()] = 0;
  return static_cast<std::uint32_t>(text.size());
}

} // namespace quillmark
