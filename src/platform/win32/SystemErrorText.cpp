// System error descriptions.
#include "platform/win32/SystemErrorText.h"

#include "platform/Utf.h"
#include "platform/win32/WideText.h"

#include <windows.h>

namespace quillmark::win32 {

// Asks in the default language for at most 512 characters, then strips trailing CR, LF, spaces and
// periods, so "Access is denied.\r\n" becomes "Access is denied"; an empty result gives e.g.
// "Error 1234".
std::string systemErrorText(std::uint32_t code) {
  wchar_t buffer[512];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, buffer, 512, nullptr);
  while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n' ||
                        buffer[length - 1] == L' ' || buffer[length - 1] == L'.'))
    --length;
  if (length == 0)
    return "Error " + std::to_string(code);
  return quillmark::utf16ToUtf8(fromWide(buffer, length));
}

} // namespace quillmark::win32
