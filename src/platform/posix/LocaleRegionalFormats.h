// Regional formats taken from a C library locale: its LC_TIME date and time patterns.
#pragma once

#include "platform/RegionalFormats.h"

#include <locale.h>
#include <string>

namespace quillmark {

// Formats dates with the locale's D_FMT and times with its T_FMT (strftime patterns), or with
// patterns given by the caller. Texts in the locale's character set are turned into UTF-16.
class LocaleRegionalFormats : public RegionalFormats {
public:
  // The process locale as the environment names it (LC_ALL, LC_TIME, LANG); the "C" locale
  // when the named locale is not installed.
  LocaleRegionalFormats();
  // Fixed strftime patterns in the named locale ("C" when it is not installed).
  LocaleRegionalFormats(std::string datePattern, std::string timePattern,
                        const char *localeName = "C");
  ~LocaleRegionalFormats() override;
  LocaleRegionalFormats(const LocaleRegionalFormats &) = delete;
  LocaleRegionalFormats &operator=(const LocaleRegionalFormats &) = delete;

  std::u16string shortDate(const CivilDateTime &value) const override;
  std::u16string longTime(const CivilDateTime &value) const override;

  const std::string &datePattern() const { return datePattern_; }
  const std::string &timePattern() const { return timePattern_; }

private:
  void prepare();
  // marked is a pattern with a blank appended.
  std::u16string format(const std::string &marked, const CivilDateTime &value) const;

  locale_t locale_ = nullptr;
  std::string datePattern_;
  std::string timePattern_;
  std::string dateMarked_;
  std::string timeMarked_;
  // Whether the locale's character set keeps bytes below 0x80 as the same code points, so
  // that texts of such bytes need no decoding.
  bool asciiCompatible_ = false;
};

} // namespace quillmark
