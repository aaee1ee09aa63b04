// POSIX file services for the sequential reader.
#include "platform/SequentialFileReader.h"

#include "platform/FileError.h"
#include "platform/Utf.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmark {

// The name is kept as given for error reports, while the open itself uses its UTF-8 form.
SequentialFileReader::SequentialFileReader(const std::u16string &fileName) : fileName_(fileName) {
  const std::string path = utf16ToUtf8(fileName);
  handle_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // errno is captured right after open so that the later fstat and close cannot change the code
  // reported for a failed open.
  int code = errno;
  if (handle_ >= 0) {
    struct stat info {};
    // Opening a directory read-only can succeed on POSIX, so it is closed here and reported as
    // EISDIR, the same way as a failed open.
    if (::fstat(handle_, &info) == 0 && S_ISDIR(info.st_mode)) {
      ::close(handle_);
      handle_ = -1;
      code = EISDIR;
    }
  }
  if (handle_ < 0)
    throw FileError(FileError::Operation::Open, fileName_, code, std::strerror(code));
#ifdef POSIX_FADV_SEQUENTIAL
  (void)::posix_fadvise(handle_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

SequentialFileReader::~SequentialFileReader() {
  if (handle_ >= 0)
    ::close(handle_);
}

std::size_t SequentialFileReader::read(void *buffer, std::size_t size) {
  auto *bytes = static_cast<char *>(buffer);
  std::size_t filled = 0;
  // A short read is not taken as the end and an interrupted call is retried, so fewer than size
  // bytes come back only at end of file: e.g. 10 bytes left and size 4096 gives 10.
  while (filled < size) {
    const ssize_t got = ::read(handle_, bytes + filled, size - filled);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      const int code = errno;
      throw FileError(FileError::Operation::Read, fileName_, code, std::strerror(code));
    }
    if (got == 0)
      break;
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

} // namespace quillmark
