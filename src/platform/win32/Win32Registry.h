// HKEY_LOCAL_MACHINE of this or another computer through the advapi32 registry calls.
#pragma once

#include "platform/Registry.h"

namespace quillmark {

// Every call is the Windows call of the same name with the arguments as given; handles are the
// system's HKEYs.
class Win32Registry : public Registry {
public:
  std::uint32_t connect(const std::u16string &machine, RegistryKey &hklm) override;
  std::uint32_t openKey(RegistryKey parent, const std::u16string &subKey,
                        RegistryKey &key) override;
  std::uint32_t enumKey(RegistryKey key, std::uint32_t index, char16_t *name,
                        std::uint32_t &nameChars) override;
  std::uint32_t queryValue(RegistryKey key, const std::u16string &valueName, std::uint32_t *type,
                           std::uint8_t *data, std::uint32_t *dataBytes) override;
  std::uint32_t closeKey(RegistryKey key) override;
};

} // namespace quillmark
