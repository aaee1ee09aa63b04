// Reads a regular file's bytes in pieces, refusing what is not a regular file or is too large.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

namespace quillmark {

// Nothing is read from folders, pipes, devices or sockets (a pipe or /dev/zero never ends), nor
// from a file larger than the bound given to open(). A failure keeps a platform error code and a
// reason that names the file.
class FileBytes {
public:
  // Opens path for reading when it is a regular file of at most maxBytes bytes.
  bool open(const std::filesystem::path &path, std::uint64_t maxBytes);

  std::uint64_t size() const { return size_; }
  // Fills out with the bytes from offset on; false when the file ends first or a read fails.
  bool readAt(std::uint64_t offset, std::span<std::uint8_t> out);
  // The whole file; empty with the error set when reading fails.
  std::vector<std::uint8_t> readAll();

  // 2 (missing), 5 (not readable, not a regular file), 8 (too large) or 31 (read failed).
  std::uint32_t error() const { return error_; }
  // Why the file cannot be read, for example "/x/y: is a folder".
  const std::string &reason() const { return reason_; }

  // The reason a path cannot be read as a regular file; empty when it can be opened.
  static std::string problem(const std::filesystem::path &path);

private:
  bool failed(std::uint32_t error, const std::string &why);

  std::filesystem::path path_;
  std::ifstream in_;
  // Where the stream stands: a read that starts there (the next chunk of a file read in order)
  // needs no seek.
  std::uint64_t position_ = 0;
  std::uint64_t size_ = 0;
  std::uint32_t error_ = 0;
  std::string reason_;
};

} // namespace quillmark
