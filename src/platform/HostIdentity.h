// What the host tells about itself and about program files: its computer name and a file's
// fixed version, as the window's host identity texts need them.
#pragma once

#include "platform/ErrorCodes.h"

#include <cstdint>
#include <string>

namespace quillmark::platform {

// The longest computer name the system hands out (a NetBIOS name), without its terminating zero.
inline constexpr std::uint32_t kMaxComputerNameLength = 15;

// The contract of GetComputerNameW: Size holds the buffer's capacity in characters on entry.
// On success the name and a terminating zero are in Buffer, Size holds the name's length
// without the zero, and the result is 0. A buffer too small gives 111 (buffer overflow) with
// the capacity needed in Size; any other failure its own error code, the buffer untouched.
std::uint32_t getComputerName(char16_t *Buffer, std::uint32_t &Size);

// The fixed file version of a program file, as a version resource's fixed part holds it:
// major and minor in the high and low word of FileVersionMS, release and build in those of
// FileVersionLS.
struct FixedFileVersion {
  std::uint32_t FileVersionMS = 0;
  std::uint32_t FileVersionLS = 0;

  bool operator==(const FixedFileVersion &) const = default;
};

// Reads the fixed file version of FileName: 0 and the version, 2 when the file cannot be
// opened, 1813 when it carries no version record. Version is left unchanged on failure.
std::uint32_t readFixedFileVersion(const std::u16string &FileName, FixedFileVersion &Version);

} // namespace quillmark::platform
