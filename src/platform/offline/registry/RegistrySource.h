// A read-only hive (SYSTEM or SOFTWARE) as the offline registry sees it: keys, their subkeys and
// values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

struct RegistryValue {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
};

class RegistrySource {
public:
  using Node = std::uint64_t;

  virtual ~RegistrySource() = default;

  // The hive's root: the key that stands for HKEY_LOCAL_MACHINE\SYSTEM or \SOFTWARE; its own
  // name plays no part.
  virtual Node rootKey() const = 0;
  // Subkeys in the order the registry enumerates them.
  virtual std::vector<Node> subkeys(Node key) const = 0;
  virtual std::u16string keyName(Node key) const = 0;
  // The value of that name, compared without regard to case; an empty name is the default value.
  virtual std::optional<RegistryValue> value(Node key, std::u16string_view name) const = 0;

  // A source that holds its subkeys in enumeration order, no two of a name but for case, and
  // finds one by name on its own, answers these without a copy of the list: the registry then
  // keeps no list of names per key (a key of a million subkeys would cost more than the source).
  // The others return nullopt from subkeyCount.
  virtual std::optional<std::size_t> subkeyCount(Node /*key*/) const { return std::nullopt; }
  // The subkey at that place of the enumeration (index below subkeyCount).
  virtual Node subkeyAt(Node /*key*/, std::size_t /*index*/) const { return 0; }
  // The subkey of that name, compared without regard to case.
  virtual std::optional<Node> findSubkey(Node /*key*/, std::u16string_view /*name*/) const {
    return std::nullopt;
  }
};

} // namespace quillmark
