// Registry access through advapi32.
#include "platform/win32/Win32Registry.h"

#include "platform/win32/WideText.h"

#include <windows.h>

namespace quillmark {

namespace {

// The RegistryKey and HKEY conversions are plain reinterpret_casts with no table in between, so a
// RegistryKey passed to these calls must carry the bits of a system HKEY, such as one that fromKey
// produced.
HKEY toKey(RegistryKey key) {
  return reinterpret_cast<HKEY>(key);
}

RegistryKey fromKey(HKEY key) {
  return reinterpret_cast<RegistryKey>(key);
}

} // namespace

std::uint32_t Win32Registry::connect(const std::u16string &machine, RegistryKey &hklm) {
  HKEY key = nullptr;
  const LSTATUS result = RegConnectRegistryW(win32::wideOrNull(machine), HKEY_LOCAL_MACHINE, &key);
  // On any failure the output handle is set to kNoRegistryKey, so a caller never holds a stale
  // value; the LSTATUS itself is returned unchanged as a number.
  hklm = result == ERROR_SUCCESS ? fromKey(key) : kNoRegistryKey;
  return static_cast<std::uint32_t>(result);
}

std::uint32_t Win32Registry::openKey(RegistryKey parent, const std::u16string &subKey,
                                     RegistryKey &key) {
  HKEY opened = nullptr;
  // The key is opened with KEY_READ only, so a handle from here cannot be used to write values.
  const LSTATUS result = RegOpenKeyExW(toKey(parent), win32::wide(subKey), 0, KEY_READ, &opened);
  key = result == ERROR_SUCCESS ? fromKey(opened) : kNoRegistryKey;
  return static_cast<std::uint32_t>(result);
}

std::uint32_t Win32Registry::enumKey(RegistryKey key, std::uint32_t index, char16_t *name,
                                     std::uint32_t &nameChars) {
  // nameChars is in and out: it holds the buffer's capacity in characters on entry and the length
  // reported by RegEnumKeyExW on return. The char16_t-to-wchar_t cast depends on wchar_t being 16
  // bits, as it is on Windows.
  DWORD chars = nameChars;
  const LSTATUS result = RegEnumKeyExW(toKey(key), index, reinterpret_cast<wchar_t *>(name), &chars,
                                       nullptr, nullptr, nullptr, nullptr);
  nameChars = chars;
  return static_cast<std::uint32_t>(result);
}

std::uint32_t Win32Registry::queryValue(RegistryKey key, const std::u16string &valueName,
                                        std::uint32_t *type, std::uint8_t *data,
                                        std::uint32_t *dataBytes) {
  DWORD valueType = 0;
  // type and dataBytes may each be null, and a null one is passed as null so RegQueryValueExW
  // skips it; with data null and dataBytes set, the call returns only the size the value needs.
  DWORD bytes = dataBytes ? *dataBytes : 0;
  const LSTATUS result =
      RegQueryValueExW(toKey(key), win32::wide(valueName), nullptr, type ? &valueType : nullptr,
                       data, dataBytes ? &bytes : nullptr);
  if (type)
    *type = valueType;
  if (dataBytes)
    *dataBytes = bytes;
  return static_cast<std::uint32_t>(result);
}

std::uint32_t Win32Registry::closeKey(RegistryKey key) {
  return static_cast<std::uint32_t>(RegCloseKey(toKey(key)));
}

} // namespace quillmark
