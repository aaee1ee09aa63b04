// Account lookup through advapi32.
#include "platform/win32/Win32AccountLookup.h"

#include "platform/win32/WideText.h"

#include <cstring>
#include <vector>
#include <windows.h>

namespace quillmark {

// The sizes go in as capacities in characters and come back as the system set them, on failure
// too, so after ERROR_INSUFFICIENT_BUFFER they hold the sizes needed; use is written only on
// success.
bool Win32AccountLookup::lookupAccountSid(const std::u16string &systemName,
                                          std::span<const std::uint8_t> sid, char16_t *name,
                                          std::uint32_t &nameChars, char16_t *domain,
                                          std::uint32_t &domainChars, SidNameUse &use,
                                          std::uint32_t &error) {
  // The SID comes from inside a record, at any alignment: hand the system an aligned copy.
  std::vector<DWORD> aligned((sid.size() + sizeof(DWORD) - 1) / sizeof(DWORD) + 1, 0);
  // The vector has one zero-filled DWORD more than the rounded-up size: 14 bytes take 4 + 1 = 5
  // DWORDs.
  std::memcpy(aligned.data(), sid.data(), sid.size());
  DWORD nameSize = nameChars;
  DWORD domainSize = domainChars;
  SID_NAME_USE kind = SidTypeUnknown;
  // An empty system name passes null, which looks the account up on the local computer.
  const BOOL ok = LookupAccountSidW(win32::wideOrNull(systemName), aligned.data(),
                                    reinterpret_cast<wchar_t *>(name), &nameSize,
                                    reinterpret_cast<wchar_t *>(domain), &domainSize, &kind);
  error = ok ? 0 : GetLastError();
  nameChars = nameSize;
  domainChars = domainSize;
  if (ok)
    use = static_cast<SidNameUse>(kind);
  return ok != FALSE;
}

} // namespace quillmark
