// Distinct byte strings (events' data) stored once each and addressed by a 32-bit id.
#pragma once

#include "grid/StringPool.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillmark {

// The bytes live in a text pool, two bytes to a UTF-16 unit behind one unit that says whether
// the last unit holds one byte or two; equal data thus shares its storage as equal texts do.
// Id 0 is always the empty data.
class BytePool {
public:
  std::uint32_t intern(std::span<const std::uint8_t> bytes);
  std::vector<std::uint8_t> bytes(std::uint32_t id) const;
  void clear() { units_.clear(); }
  std::size_t memoryUsage() const { return units_.memoryUsage(); }

private:
  StringPool units_;
  std::u16string packed_; // reused by intern
};

} // namespace quillmark
