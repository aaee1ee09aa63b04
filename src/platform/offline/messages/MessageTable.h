// Finds messages in the bytes of an RT_MESSAGETABLE resource (MESSAGE_RESOURCE_DATA).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quillmark {

// Blocks of consecutive message numbers, each entry a length, flags (0 ANSI in code page 1252,
// 1 UTF-16, 2 UTF-8) and the text up to its first NUL. Every read is checked against the bytes.
class MessageTable {
public:
  explicit MessageTable(std::span<const std::uint8_t> data) : data_(data) {}

  // The definition of message id; nullopt when no block holds it or its entry is broken.
  std::optional<std::u16string> find(std::uint32_t id) const;

private:
  std::span<const std::uint8_t> data_;
};

} // namespace quillmark
