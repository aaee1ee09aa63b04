// The bytes of a file, or of a block of memory, seen through a bounded window refilled on demand.
#pragma once

#include "platform/offline/files/FileBytes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace quillmark {

// A file is never held whole: the window keeps at most capacity bytes of it and moves when bytes
// outside it are asked for, forwards (the window starts at the bytes asked for) or backwards (it
// ends with them), so that reading in either direction refills it once per window. A block of
// memory is one window that never moves. A file that can no longer be read where the window
// wants it (it got shorter, or a read failed) fails every later read.
class ByteWindow {
public:
  static constexpr std::size_t kDefaultCapacity = std::size_t{4} << 20;

  // Over memory that owner keeps alive (or the caller, without one); nothing is copied.
  explicit ByteWindow(std::span<const std::uint8_t> memory,
                      std::shared_ptr<const void> owner = nullptr);
  // Over an opened file of file.size() bytes, at most capacity (at least 1) of them at a time.
  explicit ByteWindow(FileBytes file, std::size_t capacity = kDefaultCapacity);

  std::uint64_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }

  // The length bytes from offset (length at most the capacity): from the window when it holds
  // them, else from the window moved to hold them. Null when they lie outside the bytes or the
  // file cannot be read there.
  const std::uint8_t *bytesAt(std::uint64_t offset, std::size_t length);
  // Copies out.size() bytes from offset to out: through the window when they fit in it, read
  // straight into out when they do not. False when they lie outside or cannot be read.
  bool copy(std::uint64_t offset, std::span<std::uint8_t> out);
  // The same without moving the window: a look at a distant spot keeps the window where the
  // reading goes on.
  bool peek(std::uint64_t offset, std::span<std::uint8_t> out);

  // True once a read of the file failed; reason() then says why, naming the file.
  bool failed() const { return failed_; }
  std::string reason() const;

private:
  bool held(std::uint64_t offset, std::uint64_t length) const {
    return offset >= start_ && offset - start_ <= held_ && length <= held_ - (offset - start_);
  }
  bool readFile(std::uint64_t offset, std::span<std::uint8_t> out);

  std::shared_ptr<const void> owner_;
  std::optional<FileBytes> file_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  const std::uint8_t *data_ = nullptr;
  std::uint64_t size_ = 0;
  std::size_t capacity_ = 0;
  // The window: held_ bytes of the file from start_ at data_.
  std::uint64_t start_ = 0;
  std::uint64_t held_ = 0;
  bool failed_ = false;
};

} // namespace quillmark
