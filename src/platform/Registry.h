// Read-only access to HKEY_LOCAL_MACHINE of a computer, in the shape of the advapi32 registry
// calls.
#pragma once

#include <cstdint>
#include <string>

namespace quillmark {

// An open key or connection; kNoRegistryKey stands for "not set".
using RegistryKey = std::uintptr_t;
inline constexpr RegistryKey kNoRegistryKey = 0;

// Value types as the registry stores them.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::uint32_t kRegQword = 11;

// Every operation returns 0 or a Windows error code (2, 5, 6, 53, 234, 259, ...).
class Registry {
public:
  virtual ~Registry() = default;

  // RegConnectRegistryW(machine, HKEY_LOCAL_MACHINE): an empty name is this computer; names of
  // other computers start with two backslashes or are bare host names.
  virtual std::uint32_t connect(const std::u16string &machine, RegistryKey &hklm) = 0;

  // RegOpenKeyExW(parent, subKey, 0, KEY_READ): subKey may hold several components.
  virtual std::uint32_t openKey(RegistryKey parent, const std::u16string &subKey,
                                RegistryKey &key) = 0;

  // RegEnumKeyExW: nameChars holds the buffer size in characters on entry and the length of the
  // name without its NUL on success; 234 when the name does not fit, 259 past the last subkey.
  virtual std::uint32_t enumKey(RegistryKey key, std::uint32_t index, char16_t *name,
                                std::uint32_t &nameChars) = 0;

  // RegQueryValueExW: type and data may be null; dataBytes holds the buffer size on entry and the
  // value's size on return; 234 when the buffer is too small (dataBytes then tells the size
  // needed).
  virtual std::uint32_t queryValue(RegistryKey key, const std::u16string &valueName,
                                   std::uint32_t *type, std::uint8_t *data,
                                   std::uint32_t *dataBytes) = 0;

  // RegCloseKey for keys and connections alike.
  virtual std::uint32_t closeKey(RegistryKey key) = 0;
};

} // namespace quillmark
