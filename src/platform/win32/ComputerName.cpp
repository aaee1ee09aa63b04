// The computer name through kernel32.
#include "platform/HostIdentity.h"

#include <windows.h>

namespace quillmark::platform {

std::uint32_t getComputerName(char16_t *Buffer, std::uint32_t &Size) {
  DWORD size = Size;
  const BOOL ok = GetComputerNameW(reinterpret_cast<wchar_t *>(Buffer), &size);
  const std::uint32_t error = ok ? 0 : GetLastError();
  // Windows sets the size on success and on a buffer too small; otherwise it stays as given.
  if (ok || error == ERROR_BUFFER_OVERFLOW)
    Size = size;
  return error;
}

} // namespace quillmark::platform
