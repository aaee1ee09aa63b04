// Message modules loaded as data files and formatted, in the shape of the kernel32 calls.
#pragma once

#include "platform/ProviderGuid.h"

#include <cstdint>
#include <string>

namespace quillmark {

// A loaded module; kNoModule stands for a failed load.
using ModuleHandle = std::uintptr_t;
inline constexpr ModuleHandle kNoModule = 0;

inline constexpr std::uint32_t kFormatMessageMaxWidthMask = 0x000000FF;
inline constexpr std::uint32_t kFormatMessageIgnoreInserts = 0x00000200;
inline constexpr std::uint32_t kFormatMessageFromString = 0x00000400;
inline constexpr std::uint32_t kFormatMessageFromHModule = 0x00000800;
inline constexpr std::uint32_t kFormatMessageFromSystem = 0x00001000;
inline constexpr std::uint32_t kFormatMessageArgumentArray = 0x00002000;

// MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT): the user's default language.
inline constexpr std::uint16_t kLangUserDefault = 0x0400;

class MessageModules {
public:
  virtual ~MessageModules() = default;

  // LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE): kNoModule and error on failure. The
  // module is only read, never run.
  virtual ModuleHandle loadAsDataFile(const std::u16string &path, std::uint32_t &error) = 0;

  // FormatMessageW without arguments: the count of characters put into buffer (without the NUL),
  // or 0 with error set. Only FORMAT_MESSAGE_IGNORE_INSERTS formatting is offered.
  virtual std::uint32_t formatMessage(std::uint32_t flags, ModuleHandle module,
                                      std::uint32_t messageId, std::uint32_t languageId,
                                      char16_t *buffer, std::uint32_t bufferChars,
                                      std::uint32_t &error) = 0;

  // FreeLibrary.
  virtual bool freeLibrary(ModuleHandle module) = 0;

  // The message identifiers the instrumentation manifest of module gives event eventId of
  // version of provider: the event's own and its task's (kNoManifestMessage when it names none).
  // False when the module holds no readable manifest, or it lacks the provider or the event. A
  // platform that reads no manifests says false.
  struct ManifestMessages {
    std::uint32_t event = kNoManifestMessage;
    std::uint32_t task = kNoManifestMessage;
  };
  static constexpr std::uint32_t kNoManifestMessage = 0xFFFFFFFFu;
  virtual bool manifestMessages(ModuleHandle /*module*/, const ProviderGuid & /*provider*/,
                                std::uint16_t /*eventId*/, std::uint8_t /*version*/,
                                ManifestMessages & /*out*/) {
    return false;
  }
};

} // namespace quillmark
