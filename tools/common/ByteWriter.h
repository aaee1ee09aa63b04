// Little-endian values written into bytes: the one byte writer of the generators and the tests,
// the writing side of platform/LittleEndian.h's reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmark {

namespace le {

// Stores into bytes the caller has already made room for.
inline void put16(std::uint8_t *p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(std::uint8_t *p, std::uint32_t v) {
  for (unsigned i = 0; i < 4; ++i)
    p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void put64(std::uint8_t *p, std::uint64_t v) {
  put32(p, static_cast<std::uint32_t>(v));
  put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
// The same at an offset into bytes, such as a field of a file being spoiled for a test.
inline void put16(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t v) {
  put16(bytes.data() + at, v);
}
inline void put32(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t v) {
  put32(bytes.data() + at, v);
}

} // namespace le

// A growing buffer of little-endian values. A value wider than its field keeps its low bytes, so
// callers hand over sizes and counts without a cast per field.
class ByteWriter {
public:
  std::size_t size() const { return bytes_.size(); }
  // The bytes so far, to patch in place or to hand on.
  std::vector<std::uint8_t> &bytes() { return bytes_; }
  const std::vector<std::uint8_t> &bytes() const { return bytes_; }
  // Hands the bytes over, leaving the writer empty.
  std::vector<std::uint8_t> take() { return std::exchange(bytes_, {}); }

  void u8(std::uint64_t v) { bytes_.push_back(static_cast<std::uint8_t>(v)); }
  void u16(std::uint64_t v) { integer(v, 2); }
  void u32(std::uint64_t v) { integer(v, 4); }
  void u64(std::uint64_t v) { integer(v, 8); }
  // The low size bytes of v (size up to 8).
  void integer(std::uint64_t v, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
      bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // Characters as single bytes, such as a four-letter tag.
  void ascii(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
  // UTF-16 units, without a terminating NUL.
  void utf16(std::u16string_view text) {
    for (const char16_t c : text)
      u16(c);
  }
  void append(std::span<const std::uint8_t> data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
  }
  void zeros(std::size_t count) { bytes_.resize(bytes_.size() + count, 0); }
  // Zero bytes up to the next multiple of to.
  void align(std::size_t to) { zeros((to - bytes_.size() % to) % to); }

  // Overwrites a field written before.
  void set16(std::size_t at, std::uint16_t v) { le::put16(bytes_.data() + at, v); }
  void set32(std::size_t at, std::uint32_t v) { le::put32(bytes_.data() + at, v); }
  void set64(std::size_t at, std::uint64_t v) { le::put64(bytes_.data() + at, v); }

private:
  std::vector<std::uint8_t> bytes_;
};

namespace le {

// The low size bytes of v (size up to 8) on their own.
inline std::vector<std::uint8_t> bytesOf(std::uint64_t v, std::size_t size) {
  ByteWriter bytes;
  bytes.integer(v, size);
  return bytes.take();
}

} // namespace le

} // namespace quillmark
