// Message modules through kernel32: loaded as data files, formatted by the system.
#pragma once

#include "platform/MessageModules.h"

namespace quillmark {

// LoadLibraryExW with LOAD_LIBRARY_AS_DATAFILE, FormatMessageW and FreeLibrary. Formatting
// always leaves insert sequences as they stand and never allocates: FORMAT_MESSAGE_IGNORE_INSERTS
// is added to the flags and FORMAT_MESSAGE_ALLOCATE_BUFFER taken out, since no arguments are
// ever passed and the text always goes to the caller's buffer.
class Win32MessageModules : public MessageModules {
public:
  ModuleHandle loadAsDataFile(const std::u16string &path, std::uint32_t &error) override;
  std::uint32_t formatMessage(std::uint32_t flags, ModuleHandle module, std::uint32_t messageId,
                              std::uint32_t languageId, char16_t *buffer, std::uint32_t bufferChars,
                              std::uint32_t &error) override;
  bool freeLibrary(ModuleHandle module) override;
};

} // namespace quillmark
