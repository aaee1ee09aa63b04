// Reads a file from its start to its end in pieces.
#pragma once

#include <cstddef>
#include <string>

namespace quillmark {

// Opens the file for reading only; failures raise a FileError naming the file.
class SequentialFileReader {
public:
  explicit SequentialFileReader(const std::u16string &fileName);
  ~SequentialFileReader();
  SequentialFileReader(const SequentialFileReader &) = delete;
  SequentialFileReader &operator=(const SequentialFileReader &) = delete;

  // Fills up to size bytes and returns how many; 0 only at the end of the file.
  std::size_t read(void *buffer, std::size_t size);

private:
  std::u16string fileName_;
  int handle_ = -1;
};

} // namespace quillmark
