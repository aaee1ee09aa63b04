// The bytes of a file, or of a block of memory, seen through a bounded window refilled on demand.
#include "platform/offline/files/ByteWindow.h"

#include "platform/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace quillmark {

ByteWindow::ByteWindow(std::span<const std::uint8_t> memory, std::shared_ptr<const void> owner)
    : owner_(std::move(owner)), data_(memory.data()), size_(memory.size()),
      capacity_(std::numeric_limits<std::size_t>::max()), held_(memory.size()) {}

ByteWindow::ByteWindow(FileBytes file, std::size_t capacity)
    : file_(std::move(file)), size_(file_->size()), capacity_(std::max<std::size_t>(capacity, 1)) {
  // A file smaller than the window is held whole by a buffer of its size.
  const auto bytes = static_cast<std::size_t>(std::min<std::uint64_t>(capacity_, size_));
  buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
  data_ = buffer_.get();
}

bool ByteWindow::readFile(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (failed_ || !file_->readAt(offset, out)) {
    failed_ = true;
    held_ = 0;
    return false;
  }
  return true;
}

const std::uint8_t *ByteWindow::bytesAt(std::uint64_t offset, std::size_t length) {
  if (held(offset, length))
    return data_ + (offset - start_);
  if (!file_ || length > capacity_ || !le::fits(size_, offset, length))
    return nullptr;
  const std::uint64_t span = std::min<std::uint64_t>(capacity_, size_);
  // Reading backwards the window ends with the bytes asked for, else it starts with them; a
  // window that would run past the end of the file starts early enough to be full.
  std::uint64_t from = offset;
  if (held_ != 0 && offset < start_)
    from = offset + length > span ? offset + length - span : 0;
  from = std::min(from, size_ - span);
  if (!readFile(from, std::span(buffer_.get(), static_cast<std::size_t>(span))))
    return nullptr;
  start_ = from;
  held_ = span;
  return data_ + (offset - start_);
}

bool ByteWindow::copy(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (!out.empty() && out.size() <= capacity_) {
    const std::uint8_t *bytes = bytesAt(offset, out.size());
    if (bytes == nullptr)
      return false;
    std::memcpy(out.data(), bytes, out.size());
    return true;
  }
  return peek(offset, out);
}

bool ByteWindow::peek(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (out.empty())
    return le::fits(size_, offset, 0);
  if (held(offset, out.size())) {
    std::memcpy(out.data(), data_ + (offset - start_), out.size());
    return true;
  }
  return file_ && le::fits(size_, offset, out.size()) && readFile(offset, out);
}

std::string ByteWindow::reason() const {
  return file_ && failed_ ? file_->reason() : std::string();
}

} // namespace quillmark
