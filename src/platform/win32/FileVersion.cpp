// A program file's fixed version through the version resource functions.
#include "platform/HostIdentity.h"

#include "platform/win32/WideText.h"

#include <vector>
#include <windows.h>

namespace quillmark::platform {

namespace {

// Failures to reach the file count as "cannot be opened"; every other failure means the file
// has no version resource the system can read.
std::uint32_t versionError(DWORD code) {
  switch (code) {
  case ERROR_FILE_NOT_FOUND:
  case ERROR_PATH_NOT_FOUND:
  case ERROR_ACCESS_DENIED:
  case ERROR_SHARING_VIOLATION:
  case ERROR_INVALID_NAME:
    return kErrorFileNotFound;
  default:
    return kErrorResourceTypeNotFound;
  }
}

} // namespace

std::uint32_t readFixedFileVersion(const std::u16string &FileName, FixedFileVersion &Version) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(win32::wide(FileName), &ignored);
  if (size == 0)
    return versionError(GetLastError());
  std::vector<std::uint8_t> block(size);
  if (!GetFileVersionInfoW(win32::wide(FileName), 0, size, block.data()))
    return versionError(GetLastError());
  void *fixed = nullptr;
  UINT fixedSize = 0;
  if (!VerQueryValueW(block.data(), L"\\", &fixed, &fixedSize) || !fixed ||
      fixedSize < sizeof(VS_FIXEDFILEINFO))
    return kErrorResourceTypeNotFound;
  const auto *info = static_cast<const VS_FIXEDFILEINFO *>(fixed);
  if (info->dwSignature != VS_FFI_SIGNATURE)
    return kErrorResourceTypeNotFound;
  Version.FileVersionMS = info->dwFileVersionMS;
  Version.FileVersionLS = info->dwFileVersionLS;
  return 0;
}

} // namespace quillmark::platform
