// The listed system's computer name from its registry.
#include "app/window/SystemComputerName.h"

#include "platform/LittleEndian.h"
#include "platform/Registry.h"

#include <vector>

namespace quillmark {

std::u16string systemComputerName(Platform &platform) {
  if (platform.registry == nullptr)
    return {};
  Registry &registry = *platform.registry;
  RegistryKey hklm = kNoRegistryKey;
  // A nonzero result means failure, as with openKey and queryValue below; any failure leaves the
  // name empty.
  if (registry.connect(u"", hklm) != 0)
    return {};
  std::u16string name;
  RegistryKey key = kNoRegistryKey;
  if (registry.openKey(hklm, u"SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName",
                       key) == 0) {
    std::uint32_t type = 0;
    // Room for 64 UTF-16 units; the loop below reads bytes as the length of the value.
    std::vector<std::uint8_t> data(64 * sizeof(char16_t));
    auto bytes = static_cast<std::uint32_t>(data.size());
    if (registry.queryValue(key, u"ComputerName", &type, data.data(), &bytes) == 0 &&
        (type == kRegSz || type == kRegExpandSz)) {
      // Reads little-endian pairs up to the first NUL, within both bytes and the buffer; with
      // bytes 7 it takes three characters (i = 0, 2, 4) and drops the odd byte.
      for (std::uint32_t i = 0; i + 1 < bytes && i + 1 < data.size(); i += 2) {
        const auto c = static_cast<char16_t>(le::u16(data.data() + i));
        if (c == u'\0')
          break;
        name.push_back(c);
      }
    }
    // The key is closed whether or not the value was read.
    registry.closeKey(key);
  }
  registry.closeKey(hklm);
  return name;
}

} // namespace quillmark
