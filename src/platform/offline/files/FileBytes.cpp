// Reads a regular file's bytes in pieces, refusing what is not a regular file or is too large.
#include "platform/offline/files/FileBytes.h"

#include "platform/ErrorCodes.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace quillmark {

namespace fs = std::filesystem;

namespace {

const char *kindOf(fs::file_type type) {
  switch (type) {
  case fs::file_type::directory:
    return "is a folder, not a file";
  case fs::file_type::fifo:
    return "is a named pipe, not a regular file";
  case fs::file_type::character:
  case fs::file_type::block:
    return "is a device, not a regular file";
  case fs::file_type::socket:
    return "is a socket, not a regular file";
  default:
    return "is not a regular file";
  }
}

} // namespace

bool FileBytes::failed(std::uint32_t error, const std::string &why) {
  error_ = error;
  reason_ = path_.string() + ": " + why;
  in_.close();
  return false;
}

bool FileBytes::open(const fs::path &path, std::uint64_t maxBytes) {
  path_ = path;
  size_ = 0;
  error_ = kErrorSuccess;
  reason_.clear();
  in_.close();
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec && status.type() != fs::file_type::not_found) {
    if (ec == std::errc::too_many_symbolic_link_levels)
      return failed(kErrorFileNotFound, "symbolic link loop");
    if (ec == std::errc::permission_denied)
      return failed(kErrorAccessDenied, "permission denied");
    return failed(kErrorFileNotFound, ec.message());
  }
  if (status.type() == fs::file_type::not_found) {
    if (fs::is_symlink(fs::symlink_status(path, ec)))
      return failed(kErrorFileNotFound, "symbolic link to a missing file");
    return failed(kErrorFileNotFound, "no such file");
  }
  if (status.type() != fs::file_type::regular)
    return failed(kErrorAccessDenied, kindOf(status.type()));
  size_ = fs::file_size(path, ec);
  if (ec)
    return failed(kErrorFileNotFound, ec.message());
  if (size_ > maxBytes)
    return failed(kErrorNotEnoughMemory, "too large (" + std::to_string(size_) +
                                             " bytes, at most " + std::to_string(maxBytes) + ")");
  // Unbuffered: every read seeks first, which empties a stream's buffer anyway, and without one
  // a read of a few bytes takes just those from the file rather than a buffer's worth.
  in_.rdbuf()->pubsetbuf(nullptr, 0);
  errno = 0;
  in_.open(path, std::ios::binary);
  position_ = 0;
  if (!in_) {
    const int code = errno;
    return failed(kErrorAccessDenied, code == EACCES || code == 0 ? std::string("permission denied")
                                                                  : std::strerror(code));
  }
  return true;
}

bool FileBytes::readAt(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (!in_.is_open())
    return false;
  in_.clear();
  if (offset != position_)
    in_.seekg(static_cast<std::streamoff>(offset));
  // Set ahead: a read that fails closes the stream, and the position then matters no more.
  position_ = offset + out.size();
  // Pieces of at most 64 MiB, so that no single stream call is asked for more than it can take.
  constexpr std::size_t piece = std::size_t{64} << 20;
  for (std::size_t done = 0; done < out.size();) {
    const std::size_t want = std::min(piece, out.size() - done);
    if (!in_.read(reinterpret_cast<char *>(out.data() + done), static_cast<std::streamsize>(want)))
      return failed(kErrorGenFailure, "read failed or the file got shorter");
    done += want;
  }
  return true;
}

std::vector<std::uint8_t> FileBytes::readAll() {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size_));
  if (!readAt(0, bytes))
    return {};
  return bytes;
}

std::string FileBytes::problem(const fs::path &path) {
  FileBytes file;
  if (file.open(path, UINT64_MAX))
    return {};
  return file.reason();
}

} // namespace quillmark
