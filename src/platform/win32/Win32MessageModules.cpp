// Message modules through kernel32.
#include "platform/win32/Win32MessageModules.h"

#include "platform/win32/WideText.h"

#include <windows.h>

namespace quillmark {

// Loaded as a data file, the module's resources are mapped without running its code; the handle
// goes to formatMessage and is released with freeLibrary.
ModuleHandle Win32MessageModules::loadAsDataFile(const std::u16string &path, std::uint32_t &error) {
  HMODULE module = LoadLibraryExW(win32::wide(path), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  error = module ? 0 : GetLastError();
  return reinterpret_cast<ModuleHandle>(module);
}

std::uint32_t Win32MessageModules::formatMessage(std::uint32_t flags, ModuleHandle module,
                                                 std::uint32_t messageId, std::uint32_t languageId,
                                                 char16_t *buffer, std::uint32_t bufferChars,
                                                 std::uint32_t &error) {
  // For example, FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ALLOCATE_BUFFER becomes
  // FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, so buffer is always written in
  // place.
  flags = (flags | FORMAT_MESSAGE_IGNORE_INSERTS) & ~DWORD{FORMAT_MESSAGE_ALLOCATE_BUFFER};
  const DWORD length =
      FormatMessageW(flags, reinterpret_cast<LPCVOID>(module), messageId, languageId,
                     reinterpret_cast<wchar_t *>(buffer), bufferChars, nullptr);
  error = length ? 0 : GetLastError();
  // The length in characters without the terminating NUL; 0 means failure, with error set.
  return length;
}

bool Win32MessageModules::freeLibrary(ModuleHandle module) {
  return FreeLibrary(reinterpret_cast<HMODULE>(module)) != FALSE;
}

} // namespace quillmark
