// The host identity texts, built from the platform's answers.
#include "app/window/CommonMethods.h"

#include "platform/HostIdentity.h"

#include <algorithm>
#include <array>

namespace quillmark {
namespace {

std::u16string decimal(std::uint32_t value) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value != 0);
  return digits;
}

} // namespace

std::u16string GetLocalComputerName() {
  // The system limits the name to 15 characters, so this buffer always holds it whole.
  std::array<char16_t, platform::kMaxComputerNameLength + 1> buffer{};
  std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
  if (platform::getComputerName(buffer.data(), size) != 0)
    return {};
  return std::u16string(buffer.data(), std::min<std::size_t>(size, buffer.size()));
}

std::u16string GetFileVersionText(const std::u16string &FileName) {
  platform::FixedFileVersion version;
  platform::readFixedFileVersion(FileName, version); // a file without one keeps 0.0.0
  const std::uint32_t major = version.FileVersionMS >> 16;
  const std::uint32_t minor = version.FileVersionMS & 0xFFFF;
  const std::uint32_t release = version.FileVersionLS >> 16;
  return decimal(major) + u'.' + decimal(minor) + u'.' + decimal(release);
}

} // namespace quillmark
