// Message modules of an offline system: PE files inside its root, parsed for their message tables.
#pragma once

#include "platform/MessageModules.h"
#include "platform/offline/files/WindowsPathMapper.h"
#include "platform/offline/messages/PeImage.h"

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quillmark {

// A module is read into memory and its RT_MESSAGETABLE (name 1) found in every language version;
// nothing of it is ever run. Loading the same file again, by whatever name, reuses it. The system
// message table is the root's own: System32/kernelbase.dll or else System32/kernel32.dll, whichever
// carries one; without them there is none.
class OfflineMessageModules : public MessageModules {
public:
  // userLanguage stands for the user's language; without it the locale environment tells.
  explicit OfflineMessageModules(WindowsPathMapper paths,
                                 std::optional<std::uint16_t> userLanguage = std::nullopt);
  ~OfflineMessageModules() override;

  ModuleHandle loadAsDataFile(const std::u16string &path, std::uint32_t &error) override;
  std::uint32_t formatMessage(std::uint32_t flags, ModuleHandle module, std::uint32_t messageId,
                              std::uint32_t languageId, char16_t *buffer, std::uint32_t bufferChars,
                              std::uint32_t &error) override;
  bool freeLibrary(ModuleHandle module) override;

  std::size_t loadedCount() const { return modules_.size(); }
  // Files read and parsed so far.
  std::size_t filesRead() const { return filesRead_; }

private:
  struct Module {
    std::vector<std::uint8_t> bytes;
    std::optional<PeImage> image;
  };

  static std::unique_ptr<Module> readModule(const std::filesystem::path &file,
                                            std::uint32_t &error);
  // The module at file, read and parsed once while its size and time stamp stay the same.
  std::shared_ptr<const Module> sharedModule(const std::filesystem::path &file,
                                             std::uint32_t &error);
  // The message definition of id in the module's table of the chosen language.
  std::optional<std::u16string> findMessage(const Module &module, std::uint32_t id,
                                            std::uint32_t languageId, std::uint32_t &error) const;
  const Module *systemModule();

  WindowsPathMapper paths_;
  std::uint16_t userLanguage_;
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
