// POSIX file services for the replacing writer.
#include "platform/ReplacingFileWriter.h"

#include "platform/FileError.h"
#include "platform/Utf.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmark {

namespace {

[[noreturn]] void raise(FileError::Operation operation, const std::u16string &fileName, int code) {
  throw FileError(operation, fileName, code, std::strerror(code));
}

std::string folderOf(const std::string &path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}

std::string nameOf(const std::string &path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Saving through a symbolic link replaces the file it points to, not the link; a link to a file
// that does not exist yet creates that file. Links are followed one by one, relative ones from
// their own folder; a loop ends with ELOOP.
std::string resolveLinks(const std::string &path, int &error) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
      return current;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlink(current.c_str(), target.data(), target.size());
    if (length < 0) {
      error = errno;
      return {};
    }
    target.resize(static_cast<std::size_t>(length));
    if (target.empty() || target[0] != '/')
      target = folderOf(current) + "/" + target;
    current = std::move(target);
  }
  error = ELOOP;
  return {};
}

std::string uniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  const auto ticks =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  unsigned long long mix = ticks ^ (static_cast<unsigned long long>(getpid()) << 32) ^
                           (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < 8; ++i) {
    suffix.push_back(digits[mix % 36]);
    mix /= 36;
  }
  return suffix;
}

void closeQuietly(int handle) {
  if (handle >= 0)
    ::close(handle);
}

} // namespace

ReplacingFileWriter::ReplacingFileWriter(const std::u16string &fileName) : fileName_(fileName) {
  int linkError = ENOENT;
  targetPath_ = resolveLinks(utf16ToUtf8(fileName), linkError);
  if (targetPath_.empty())
    raise(FileError::Operation::Create, fileName_, linkError);

  struct stat existing {};
  const bool exists = ::stat(targetPath_.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode))
    raise(FileError::Operation::Create, fileName_, EISDIR);
  // A write-protected file is refused before anything is written, also for root: replacing it
  // through a new file would otherwise bypass its protection.
  if (exists && S_ISREG(existing.st_mode) &&
      ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
       ::access(targetPath_.c_str(), W_OK) != 0))
    raise(FileError::Operation::Create, fileName_, EACCES);
  if (exists && !S_ISREG(existing.st_mode)) {
    handle_ = ::open(targetPath_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (handle_ < 0)
      raise(FileError::Operation::Create, fileName_, errno);
    return;
  }

  const std::string folder = folderOf(targetPath_);
  const std::string prefix = folder + (folder == "/" ? "" : "/") + ".";
  std::string stem = prefix + nameOf(targetPath_) + ".";
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::string candidate = stem + uniqueSuffix() + ".tmp";
    handle_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle_ >= 0) {
      tempPath_ = std::move(candidate);
      break;
    }
    // A target name near the length limit leaves no room for the temporary name's additions.
    if (errno == ENAMETOOLONG && stem != prefix + "qm.") {
      stem = prefix + "qm.";
      continue;
    }
    if (errno != EEXIST)
      raise(FileError::Operation::Create, fileName_, errno);
  }
  if (handle_ < 0)
    raise(FileError::Operation::Create, fileName_, EEXIST);
  // The new file keeps the permissions of the one it replaces.
  if (exists)
    (void)::fchmod(handle_, existing.st_mode & 07777);
}

ReplacingFileWriter::~ReplacingFileWriter() {
  if (!committed_)
    discard();
}

void ReplacingFileWriter::discard() noexcept {
  closeQuietly(handle_);
  handle_ = -1;
  if (!tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
  }
}

void ReplacingFileWriter::write(const void *data, std::size_t size) {
  const auto *bytes = static_cast<const char *>(data);
  while (size > 0) {
    const std::size_t piece = size > (1u << 30) ? (1u << 30) : size;
    const ssize_t written = ::write(handle_, bytes, piece);
    if (written < 0) {
      if (errno == EINTR)
        continue;
      const int code = errno;
      discard();
      raise(FileError::Operation::Write, fileName_, code);
    }
    if (written == 0) {
      discard();
      raise(FileError::Operation::Write, fileName_, ENOSPC);
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

void ReplacingFileWriter::commit() {
  if (committed_)
    return;
  if (tempPath_.empty()) {
    const int result = ::close(handle_);
    handle_ = -1;
    committed_ = true;
    if (result != 0)
      raise(FileError::Operation::Write, fileName_, errno);
    return;
  }
  int code = ::fsync(handle_) == 0 ? 0 : errno;
  if (::close(handle_) != 0 && code == 0)
    code = errno;
  handle_ = -1;
  if (code != 0) {
    discard();
    raise(FileError::Operation::Write, fileName_, code);
  }
  if (::rename(tempPath_.c_str(), targetPath_.c_str()) != 0) {
    code = errno;
    discard();
    raise(FileError::Operation::Create, fileName_, code);
  }
  tempPath_.clear();
  committed_ = true;
  // Make the new name itself durable; the file is in place whether or not this succeeds.
  const int folder = ::open(folderOf(targetPath_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    (void)::fsync(folder);
    ::close(folder);
  }
}

} // namespace quillmark
