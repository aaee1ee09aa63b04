/*
 * Checks how locale names become Windows language identifiers, the order chooseLanguage falls back
 * through when picking among present languages, and the tags that name language folders.
 */
#include "platform/offline/messages/LanguageChoice.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

// C, POSIX, empty and unknown locales all give 0x0409. Encoding and @modifier suffixes are
// dropped, and de_LU gives 0x0407, as de_DE does.
TEST(LanguageChoiceTest, LocaleNamesGiveWindowsLanguages) {
  const struct {
    const char *locale;
    std::uint16_t language;
  } cases[] = {{"C", 0x0409},           {"POSIX", 0x0409},       {"", 0x0409},
               {"C.UTF-8", 0x0409},     {"de_DE.UTF-8", 0x0407}, {"de_CH", 0x0807},
               {"de_LU.UTF-8", 0x0407}, {"fr_FR@euro", 0x040C},  {"en_GB.UTF-8", 0x0809},
               {"pt_BR", 0x0416},       {"xx_YY", 0x0409}};
  for (const auto &c : cases) {
    EXPECT_EQ(languageOfLocale(c.locale), c.language) << c.locale;
  }
}

// The chosen value is an index into present. With 0x0400 requested, the order tried is the user's
// exact language, then the user's primary language with a neutral sub-language (0x0807 finds
// 0x0007), then 0x0000, then 0x0409, then index 0. An empty list gives nullopt.
TEST(LanguageChoiceTest, UserDefaultTriesUserNeutralEnglishThenFirst) {
  const struct {
    const char *what;
    std::vector<std::uint16_t> present;
    std::uint16_t user;
    std::optional<std::size_t> chosen;
  } cases[] = {
      {"user's language first", {0x0409, 0x0407, 0x0000}, 0x0407, 1},
      {"user's neutral sub-language", {0x0409, 0x0007}, 0x0807, 1},
      {"then neutral", {0x0409, 0x0000}, 0x0407, 1},
      {"then English", {0x040C, 0x0409}, 0x0407, 1},
      {"English for the C locale", {0x0407, 0x0409}, 0x0409, 1},
      {"then the first present", {0x040C, 0x0410}, 0x0407, 0},
      {"a single language is always found", {0x0411}, 0x0409, 0},
      {"nothing present", {}, 0x0409, std::nullopt},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(chooseLanguage(c.present, 0x0400, c.user), c.chosen) << c.what;
  }
}

// A request of 0 prefers 0x0000 over the user's own language, and a specific request matches only
// that exact identifier.
TEST(LanguageChoiceTest, ZeroPrefersNeutralAndASpecificLanguageFindsOnlyItself) {
  EXPECT_EQ(chooseLanguage({0x0407, 0x0000}, 0, 0x0407), 1u);
  EXPECT_EQ(chooseLanguage({0x0407, 0x0409}, 0x0409, 0x0407), 1u);
  EXPECT_EQ(chooseLanguage({0x0407, 0x0000}, 0x0409, 0x0409), std::nullopt);
}

// Language folders are named by tag; an identifier without a known tag names none.
TEST(LanguageChoiceTest, LanguageTagsNameTheLanguageFolders) {
  const std::pair<std::uint16_t, std::u16string> cases[] = {
      {0x0409, u"en-US"}, {0x0407, u"de-DE"}, {0x0C0A, u"es-ES"}, {0x0804, u"zh-CN"},
      {0x0809, u"en-GB"}, {0x0000, u""},      {0x0400, u""},      {0x7C04, u""},
  };
  for (const auto &[language, tag] : cases)
    EXPECT_EQ(languageTag(language), tag) << language;
}

} // namespace
} // namespace quillmark
