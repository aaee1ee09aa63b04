// Which language version of a message table a FormatMessageW language identifier finds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// The Windows language identifier of a POSIX locale name such as de_DE.UTF-8; C, POSIX and names
// without a known language give US English (0x0409).
std::uint16_t languageOfLocale(std::string_view localeName);

// The language tag (en-US, de-DE ...) of a Windows language identifier, as language folders are
// named; empty for one without a known tag.
std::u16string languageTag(std::uint16_t language);

// The user's language from LC_ALL, LC_MESSAGES or LANG, the first one set.
std::uint16_t userLanguageFromEnvironment();

// The index in present of the version that requested finds, nullopt when none does.
// 0x0400 (the user's default) and 0x0800 (the system's default, the same user here) try the user's
// language, its neutral sub-language, the neutral language, US English, then the first present.
// 0 tries the neutral language first, then the same order. Any other identifier finds only itself.
std::optional<std::size_t> chooseLanguage(const std::vector<std::uint16_t> &present,
                                          std::uint32_t requested, std::uint16_t userLanguage);

} // namespace quillmark
