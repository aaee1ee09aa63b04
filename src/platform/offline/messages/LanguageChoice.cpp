/*
 * Maps POSIX locale names and Windows language identifiers onto each other through two fixed
 * tables, and picks which present language version a request finds. userLanguageFromEnvironment
 * feeds languageOfLocale, whose result chooseLanguage takes as the user's language.
 */
#include "platform/offline/messages/LanguageChoice.h"

#include <cstdlib>
#include <string>
#include <utility>

namespace quillmark {

namespace {

// An identifier keeps the primary language in its low ten bits and the sub-language above them;
// makeLanguage(0x07, 0) is 0x0007 and primaryOf(0x0407) is 0x07.
constexpr std::uint16_t makeLanguage(std::uint16_t primary, std::uint16_t sub) {
  return static_cast<std::uint16_t>((sub << 10) | primary);
}
constexpr std::uint16_t primaryOf(std::uint32_t language) {
  return language & 0x3FF;
}

struct LocaleLanguage {
  std::string_view name; // language, or language_TERRITORY
  std::uint16_t id;
};

constexpr LocaleLanguage kLocales[] = {
    {"cs", 0x0405},    {"da", 0x0406},    {"de", 0x0407},    {"de_AT", 0x0C07}, {"de_CH", 0x0807},
    {"el", 0x0408},    {"en", 0x0409},    {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"en_GB", 0x0809},
    {"en_IE", 0x1809}, {"en_NZ", 0x1409}, {"es", 0x0C0A},    {"es_MX", 0x080A}, {"fi", 0x040B},
    {"fr", 0x040C},    {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C}, {"hu", 0x040E},
    {"it", 0x0410},    {"it_CH", 0x0810}, {"ja", 0x0411},    {"ko", 0x0412},    {"nb", 0x0414},
    {"nl", 0x0413},    {"nl_BE", 0x0813}, {"no", 0x0414},    {"pl", 0x0415},    {"pt", 0x0816},
    {"pt_BR", 0x0416}, {"ru", 0x0419},    {"sk", 0x041B},    {"sv", 0x041D},    {"tr", 0x041F},
    {"uk", 0x0422},    {"zh", 0x0804},    {"zh_HK", 0x0C04}, {"zh_TW", 0x0404},
};

// Tags of the languages Windows ships display languages for, most of them.
constexpr std::pair<std::uint16_t, std::u16string_view> kTags[] = {
    {0x0401, u"ar-SA"}, {0x0402, u"bg-BG"}, {0x0404, u"zh-TW"}, {0x0405, u"cs-CZ"},
    {0x0406, u"da-DK"}, {0x0407, u"de-DE"}, {0x0408, u"el-GR"}, {0x0409, u"en-US"},
    {0x040B, u"fi-FI"}, {0x040C, u"fr-FR"}, {0x040D, u"he-IL"}, {0x040E, u"hu-HU"},
    {0x0410, u"it-IT"}, {0x0411, u"ja-JP"}, {0x0412, u"ko-KR"}, {0x0413, u"nl-NL"},
    {0x0414, u"nb-NO"}, {0x0415, u"pl-PL"}, {0x0416, u"pt-BR"}, {0x0418, u"ro-RO"},
    {0x0419, u"ru-RU"}, {0x041A, u"hr-HR"}, {0x041B, u"sk-SK"}, {0x041D, u"sv-SE"},
    {0x041E, u"th-TH"}, {0x041F, u"tr-TR"}, {0x0422, u"uk-UA"}, {0x0424, u"sl-SI"},
    {0x0425, u"et-EE"}, {0x0426, u"lv-LV"}, {0x0427, u"lt-LT"}, {0x0804, u"zh-CN"},
    {0x0809, u"en-GB"}, {0x0816, u"pt-PT"}, {0x0C04, u"zh-HK"}, {0x0C0A, u"es-ES"},
    {0x0C0C, u"fr-CA"}, {0x080A, u"es-MX"},
};

} // namespace

std::u16string languageTag(std::uint16_t language) {
  // A linear search of kTags; an identifier not listed, such as 0x0000, gives an empty tag.
  for (const auto &[id, tag] : kTags) {
    if (id == language)
      return std::u16string(tag);
  }
  return {};
}

std::uint16_t languageOfLocale(std::string_view localeName) {
  // The codeset and modifier are cut off, so "de_AT.UTF-8@euro" gives base "de_AT" and language
  // "de"; with neither present, find_first_of gives npos and the whole name is kept.
  const std::size_t cut = localeName.find_first_of(".@");
  const std::string_view base = localeName.substr(0, cut);
  const std::string_view language = base.substr(0, base.find('_'));
  std::uint16_t byLanguage = 0;
  // An exact base match wins at once; otherwise the language's own entry is kept, so "de_LU" gives
  // 0x0407 and "C" falls to 0x0409.
  for (const auto &entry : kLocales) {
    if (entry.name == base) {
      return entry.id;
    }
    if (entry.name == language) {
      byLanguage = entry.id;
    }
  }
  return byLanguage != 0 ? byLanguage : 0x0409;
}

std::uint16_t userLanguageFromEnvironment() {
  for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char *value = std::getenv(name);
    // An empty value counts as unset and the next variable is tried.
    if (value != nullptr && *value != '\0') {
      return languageOfLocale(value);
    }
  }
  return 0x0409;
}

std::optional<std::size_t> chooseLanguage(const std::vector<std::uint16_t> &present,
                                          std::uint32_t requested, std::uint16_t userLanguage) {
  const auto indexOf = [&](std::uint32_t language) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < present.size(); ++i) {
      if (present[i] == language) {
        return i;
      }
    }
    return std::nullopt;
  };
  const bool neutralRequest = primaryOf(requested) == 0;
  // Only identifiers whose primary language is 0 take the fallback order; any other, or one above
  // 16 bits, must be present exactly.
  if (!neutralRequest || requested > 0xFFFF) {
    return indexOf(requested);
  }
  std::vector<std::uint32_t> order;
  // Example: with user 0x0407 and request 0x0400 the order is 0x0407, 0x0007, 0x0000, 0x0400,
  // 0x0800, 0x0409; request 0 puts 0x0000 first as well.
  if (requested == 0) {
    order.push_back(0x0000);
  }
  order.push_back(userLanguage);
  order.push_back(makeLanguage(primaryOf(userLanguage), 0));
  // The neutral language, in any of its sub-languages.
  order.push_back(0x0000);
  order.push_back(0x0400);
  order.push_back(0x0800);
  order.push_back(0x0409);
  for (const std::uint32_t language : order) {
    if (const auto index = indexOf(language)) {
      return index;
    }
  }
  // When nothing in the order is present the first version is taken; only an empty list finds
  // none.
  if (!present.empty()) {
    return 0;
  }
  return std::nullopt;
}

} // namespace quillmark
