// What the generators' readable descriptions share: errors that name their line, and numbers.
#pragma once

#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace quillmark::description {

// Throws std::runtime_error("line N: what").
[[noreturn]] inline void failAt(int line, const std::string &what) {
  throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

// The whole text as a decimal or 0x-hexadecimal number; fails naming the line otherwise.
inline std::uint64_t number(int line, const std::string &text) {
  std::uint64_t v = 0;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char *first = text.data() + (hex ? 2 : 0);
  const char *last = text.data() + text.size();
  const auto r = std::from_chars(first, last, v, hex ? 16 : 10);
  if (r.ec != std::errc() || r.ptr != last || first == last)
    failAt(line, "not a number: " + text);
  return v;
}

} // namespace quillmark::description
