/*
 * Copies a message definition out while rewriting line breaks and the %n, %r, %t and %0 escapes,
 * leaving inserts as written.
 */
#include "platform/offline/messages/MessageFormatter.h"

#include "platform/ErrorCodes.h"

namespace quillmark {

std::uint32_t formatIgnoringInserts(std::u16string_view definition, std::uint32_t maxWidth,
                                    std::u16string &out) {
  out.clear();
  if (maxWidth != 0 && maxWidth != 0xFF) {
    return kErrorInvalidParameter;
  }
  const std::u16string_view lineBreak = maxWidth == 0xFF ? u" " : u"\r\n";
  for (std::size_t i = 0; i < definition.size(); ++i) {
    const char16_t c = definition[i];
    if (c == u'\r') {
      // A CR LF pair is consumed as one break, so it yields one CR LF or one space, not two.
      if (i + 1 < definition.size() && definition[i + 1] == u'\n') {
        ++i;
      }
      out += lineBreak;
      continue;
    }
    if (c == u'\n') {
      out += lineBreak;
      continue;
    }
    if (c != u'%') {
      out.push_back(c);
      continue;
    }
    if (i + 1 >= definition.size()) {
      // A lone trailing percent sign discards what was already written.
      out.clear();
      return kErrorInvalidParameter;
    }
    const char16_t next = definition[++i];
    switch (next) {
    case u'0':
      return out.empty() ? kErrorNoWorkDone : kErrorSuccess;
    case u'n':
      out += u"\r\n";
      break;
    case u'r':
      out.push_back(u'\r');
      break;
    case u't':
      out.push_back(u'\t');
      break;
    default:
      // Inserts and the other escapes pass through; the character after the percent sign is taken
      // with it, so "%%n" stays "%%n".
      out.push_back(u'%');
      // Stepping back leaves the line break for the next pass, which rewrites it, so a percent
      // sign then LF gives a percent sign then CR LF.
      if (next == u'\r' || next == u'\n') {
        --i;
      } else {
        out.push_back(next);
      }
      break;
    }
  }
  return kErrorSuccess;
}

} // namespace quillmark
