// The offline platform's computer name: the host name, shortened as a NetBIOS name would be.
#include "platform/posix/ComputerName.h"

#include "platform/HostIdentity.h"

#include <unistd.h>

#include <algorithm>
#include <climits>

namespace quillmark::platform {

std::u16string computerNameFromHostName(std::string_view hostName) {
  hostName = hostName.substr(0, hostName.find('.'));
  hostName = hostName.substr(0, std::min<std::size_t>(hostName.size(), kMaxComputerNameLength));
  std::u16string name;
  name.reserve(hostName.size());
  for (const char c : hostName) {
    const auto byte = static_cast<unsigned char>(c);
    name.push_back(byte < 0x80 ? static_cast<char16_t>(byte) : u'\uFFFD');
  }
  return name;
}

// The parameters keep the names of the platform contract (HostIdentity.h).
// NOLINTNEXTLINE(readability-identifier-naming)
std::uint32_t getComputerName(char16_t *Buffer, std::uint32_t &Size) {
  char host[HOST_NAME_MAX + 1] = {};
  if (gethostname(host, sizeof host - 1) != 0)
    return kErrorGenFailure;
  const std::u16string name = computerNameFromHostName(host);
  const auto length = static_cast<std::uint32_t>(name.size());
  if (Buffer == nullptr || Size < length + 1) {
    Size = length + 1;
    return kErrorBufferOverflow;
  }
  std::copy(name.begin(), name.end(), Buffer);
  Buffer[length] = u'\0';
  Size = length;
  return kErrorSuccess;
}

} // namespace quillmark::platform
