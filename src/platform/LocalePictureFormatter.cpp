// Date and time pictures of Windows locale settings.
#include "platform/LocalePictureFormatter.h"

namespace quillmark {

namespace {

void appendNumber(std::u16string &out, int value, int minimumDigits) {
  char digits[16];
  int count = 0;
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0)
    out.push_back(u'-');
  for (int i = count; i < minimumDigits; ++i)
    out.push_back(u'0');
  while (count > 0)
    out.push_back(static_cast<char16_t>(digits[--count]));
}

const std::u16string &pick(const std::u16string *names, int count, int index) {
  static const std::u16string none;
  return index >= 0 && index < count ? names[index] : none;
}

// Walks a picture: quoted text and other characters are literal, runs of one of the letters
// in `letters` go to expand(letter, runLength).
template <typename Expand>
std::u16string expandPicture(std::u16string_view picture, std::u16string_view letters,
                             Expand expand) {
  std::u16string out;
  std::size_t i = 0;
  while (i < picture.size()) {
    const char16_t c = picture[i];
    if (c == u'\'') {
      // Quoted text runs to the next lone quote; two quotes inside it stand for one.
      ++i;
      while (i < picture.size()) {
        if (picture[i] == u'\'') {
          if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
            out.push_back(u'\'');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        out.push_back(picture[i++]);
      }
      continue;
    }
    if (letters.find(c) == std::u16string_view::npos) {
      out.push_back(c);
      ++i;
      continue;
    }
    std::size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c)
      ++run;
    expand(out, c, static_cast<int>(run));
    i += run;
  }
  return out;
}

} // namespace

std::u16string LocalePictureFormatter::formatDate(std::u16string_view picture,
                                                  const CivilDateTime &value) const {
  return expandPicture(picture, u"dMyg", [&](std::u16string &out, char16_t letter, int run) {
    switch (letter) {
    case u'd':
      if (run == 1 || run == 2)
        appendNumber(out, value.day, run);
      else if (run == 3)
        out += pick(names_.abbreviatedDayNames.data(), 7, value.dayOfWeek);
      else
        out += pick(names_.dayNames.data(), 7, value.dayOfWeek);
      break;
    case u'M':
      if (run == 1 || run == 2)
        appendNumber(out, value.month, run);
      else if (run == 3)
        out += pick(names_.abbreviatedMonthNames.data(), 12, value.month - 1);
      else
        out += pick(names_.monthNames.data(), 12, value.month - 1);
      break;
    case u'y':
      // y and yy give the year within its century; three or more letters the whole year, in
      // four digits at least.
      if (run <= 2)
        appendNumber(out, value.year % 100, run);
      else
        appendNumber(out, value.year, 4);
      break;
    default: // g: the era
      out += names_.eraName;
      break;
    }
  });
}

std::u16string LocalePictureFormatter::formatTime(std::u16string_view picture,
                                                  const CivilDateTime &value) const {
  return expandPicture(picture, u"hHmst", [&](std::u16string &out, char16_t letter, int run) {
    const int digits = run >= 2 ? 2 : 1;
    switch (letter) {
    case u'h': {
      const int hour = value.hour % 12;
      appendNumber(out, hour == 0 ? 12 : hour, digits);
      break;
    }
    case u'H':
      appendNumber(out, value.hour, digits);
      break;
    case u'm':
      appendNumber(out, value.minute, digits);
      break;
    case u's':
      appendNumber(out, value.second, digits);
      break;
    default: { // t: the designator, or its first character alone
      const std::u16string &designator =
          value.hour < 12 ? names_.amDesignator : names_.pmDesignator;
      out += run == 1 ? designator.substr(0, designator.empty() ? 0 : 1) : designator;
      break;
    }
    }
  });
}

} // namespace quillmark
