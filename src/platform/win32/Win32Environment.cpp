// The environment block through kernel32.
#include "platform/win32/Win32Environment.h"

#include "platform/win32/WideText.h"

#include <windows.h>

namespace quillmark {

std::u16string Win32Environment::environmentStrings() {
  wchar_t *block = GetEnvironmentStringsW();
  if (!block)
    return std::u16string(1, u'\0');
  const wchar_t *end = block;
  while (*end != L'\0')
    end += wcslen(end) + 1;
  // Every entry with its NUL, then the NUL that ends the block.
  std::u16string strings = win32::fromWide(block, static_cast<std::size_t>(end - block) + 1);
  FreeEnvironmentStringsW(block);
  return strings;
}

} // namespace quillmark
