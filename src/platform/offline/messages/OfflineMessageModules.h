// Message modules of an offline system: PE files inside its root, parsed for their message tables.
#pragma once

#include "platform/MessageModules.h"
#include "platform/Registry.h"
#include "platform/offline/files/WindowsPathMapper.h"
#include "platform/offline/messages/PeImage.h"
#include "platform/offline/messages/WevtManifest.h"

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quillmark {

// A module is read into memory and its RT_MESSAGETABLE (name 1) found in every language version;
// nothing of it is ever run. Loading the same file again, by whatever name, reuses it. The system
// message table is the root's own: System32/kernelbase.dll or else System32/kernel32.dll, whichever
// carries one; without them there is none.
//
// A module that carries no message table of its own keeps it in a language file beside it,
// LANGUAGE\NAME.mui (System32\en-US\quillnet.dll.mui for System32\quillnet.dll), as the resource
// loader finds it: the languages tried are the system's preferred UI languages
// (SYSTEM\CurrentControlSet\Control\MUI\Settings\PreferredUILanguages), then its install
// language (...\Control\Nls\Language\InstallLanguage), then en-US. A module with a table of its
// own is not split into language files, and its table is the only one read. The manifest of a
// module (its WEVT_TEMPLATE resource) is read once, the first time it is asked for.
class OfflineMessageModules : public MessageModules {
public:
  // userLanguage stands for the user's language; without it the locale environment tells.
  // registry, when given, names the system's languages for its language files.
  explicit OfflineMessageModules(WindowsPathMapper paths,
                                 std::optional<std::uint16_t> userLanguage = std::nullopt,
                                 Registry *registry = nullptr);
  ~OfflineMessageModules() override;

  ModuleHandle loadAsDataFile(const std::u16string &path, std::uint32_t &error) override;
  std::uint32_t formatMessage(std::uint32_t flags, ModuleHandle module, std::uint32_t messageId,
                              std::uint32_t languageId, char16_t *buffer, std::uint32_t bufferChars,
                              std::uint32_t &error) override;
  bool freeLibrary(ModuleHandle module) override;
  bool manifestMessages(ModuleHandle module, const ProviderGuid &provider, std::uint16_t eventId,
                        std::uint8_t version, ManifestMessages &out) override;

  // The language folders tried for language files, in order (reads the registry once).
  const std::vector<std::u16string> &languageFolders();

  std::size_t loadedCount() const { return modules_.size(); }
  // Files read and parsed so far.
  std::size_t filesRead() const { return filesRead_; }

private:
  struct Module {
    std::vector<std::uint8_t> bytes;
    std::optional<PeImage> image;
    // Where it lies below the root, for its language files; set by the first load that names it.
    mutable std::vector<std::u16string> components;
    // Read on first use: the language file (when the module has no table), the manifest.
    mutable bool languageFileLooked = false;
    mutable std::shared_ptr<const Module> languageFile;
    mutable bool manifestLooked = false;
    mutable std::optional<WevtManifest> manifest;
  };

  static std::unique_ptr<Module> readModule(const std::filesystem::path &file,
                                            std::uint32_t &error);
  // The module at file, read and parsed once while its size and time stamp stay the same.
  std::shared_ptr<const Module> sharedModule(const std::filesystem::path &file,
                                             std::uint32_t &error);
  // The message definition of id in the module's table of the chosen language, or in its
  // language file's when it has no table.
  std::optional<std::u16string> findMessage(const Module &module, std::uint32_t id,
                                            std::uint32_t languageId, std::uint32_t &error);
  const Module *languageFileOf(const Module &module);
  const Module *systemModule();

  WindowsPathMapper paths_;
  std::uint16_t userLanguage_;
  Registry *registry_ = nullptr;
  std::optional<std::vector<std::u16string>> languageFolders_;
  struct Cached {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written;
    std::shared_ptr<const Module> module;
  };
  std::unordered_map<ModuleHandle, std::shared_ptr<const Module>> modules_;
  // Parsed modules by resolved path: a module named many ways (letter case, %SystemRoot%, "..")
  // or loaded for every record is read once.
  std::unordered_map<std::string, Cached> byPath_;
  ModuleHandle nextHandle_ = 0x10000;
  std::size_t filesRead_ = 0;
  bool systemLooked_ = false;
  std::unique_ptr<Module> system_;
};

} // namespace quillmark
