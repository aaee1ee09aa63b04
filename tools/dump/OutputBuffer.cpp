// One large output buffer for the dump tool.
#include "OutputBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quillmark {

// A capacity below 64 is raised to 64, so a capacity of 0 gives a 64-byte buffer.
OutputBuffer::OutputBuffer(Sink sink, std::size_t capacity)
    : sink_(std::move(sink)), buffer_(new char[std::max<std::size_t>(capacity, 64)]),
      capacity_(std::max<std::size_t>(capacity, 64)) {}

void OutputBuffer::append(std::string_view text) {
  char *at = room(text.size());
  std::memcpy(at, text.data(), text.size());
  commit(at + text.size());
}

// used_ is reset even after a failure, so later writes keep finding room while their bytes are
// dropped.
bool OutputBuffer::drain() {
  if (used_ > 0 && !failed_ && !sink_(buffer_.get(), used_))
    failed_ = true;
  used_ = 0;
  return !failed_;
}

// Draining first empties the buffer, so replacing it loses no bytes; it grows only to the exact
// size asked for, e.g. 100 bytes when the capacity is 64.
void OutputBuffer::makeRoom(std::size_t size) {
  drain();
  if (size > capacity_) {
    buffer_.reset(new char[size]);
    capacity_ = size;
  }
}

OutputBuffer::Sink fileSink(std::FILE *file, int &errnoOut) {
  return [file, &errnoOut](const char *data, std::size_t size) {
    // errno is cleared so that a value left over from an earlier call is not reported as the
    // cause.
    errno = 0;
    if (std::fwrite(data, 1, size, file) == size)
      return true;
    errnoOut = errno;
    return false;
  };
}

int finishOutput(OutputBuffer &buffer, std::FILE *file, const int &writeErrno, std::FILE *err) {
  // The sink's recorded errno is preferred; a failed flush reports its own errno instead.
  int reason = writeErrno;
  if (buffer.drain()) {
    errno = 0;
    if (std::fflush(file) == 0 && !std::ferror(file))
      return 0;
    reason = errno;
  } else if (reason == 0) {
    reason = errno;
  }
  std::fprintf(err, "quillmark-dump: cannot write the output: %s\n",
               reason != 0 ? std::strerror(reason) : "write error");
  return 1;
}

// Appending to a string never reports a failure, so a buffer using this sink never fails.
OutputBuffer::Sink stringSink(std::string &text) {
  return [&text](const char *data, std::size_t size) {
    text.append(data, size);
    return true;
  };
}

} // namespace quillmark
