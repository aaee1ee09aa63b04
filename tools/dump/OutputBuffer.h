// One large output buffer for the dump tool: text is written into it in place and handed on a
// block at a time, and the first failure to hand it on is kept.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quillmark {

class OutputBuffer {
public:
  // Takes a block of bytes; false when it could not be written whole.
  using Sink = std::function<bool(const char *data, std::size_t size)>;

  explicit OutputBuffer(Sink sink, std::size_t capacity = std::size_t{1} << 20);
  OutputBuffer(const OutputBuffer &) = delete;
  OutputBuffer &operator=(const OutputBuffer &) = delete;

  // Room for at least size bytes at the returned place; commit tells how much was used. Hands
  // the buffered bytes on first when they leave too little room, and grows for a larger size.
  char *room(std::size_t size) {
    if (capacity_ - used_ < size)
      makeRoom(size);
    return buffer_.get() + used_;
  }
  void commit(char *end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }
  void append(std::string_view text);

  // Hands the buffered bytes on. False once any block has failed; later blocks are dropped.
  bool drain();
  bool failed() const { return failed_; }

private:
  void makeRoom(std::size_t size);

  Sink sink_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  bool failed_ = false;
};

// A sink writing to a C stream (every block checked); errnoOut receives errno of the first
// failure.
OutputBuffer::Sink fileSink(std::FILE *file, int &errnoOut);
// Drains buffer and flushes file, whose sink set writeErrno. 0, or 1 after the line
// "quillmark-dump: cannot write the output: REASON" on err.
int finishOutput(OutputBuffer &buffer, std::FILE *file, const int &writeErrno, std::FILE *err);

// A sink appending to a string.
OutputBuffer::Sink stringSink(std::string &text);

} // namespace quillmark
