// Writes a file so that a failure never destroys the file it replaces.
#pragma once

#include <cstddef>
#include <string>

namespace quillmark {

// The bytes go to a new temporary file in the target's folder; commit() flushes it to the disk
// and only then puts it in the target's place. Until commit() succeeds the target is untouched,
// and a writer that is destroyed or fails removes its temporary file. Targets that are not
// regular files (devices, pipes) cannot be replaced and are written directly.
// Every failure raises a FileError naming the target.
class ReplacingFileWriter {
public:
  explicit ReplacingFileWriter(const std::u16string &fileName);
  ~ReplacingFileWriter();
  ReplacingFileWriter(const ReplacingFileWriter &) = delete;
  ReplacingFileWriter &operator=(const ReplacingFileWriter &) = delete;

  void write(const void *data, std::size_t size);
  void commit();

private:
  void discard() noexcept;

  std::u16string fileName_;
  std::string targetPath_;
  std::string tempPath_; // empty when writing directly into the target
  int handle_ = -1;
  bool committed_ = false;
};

} // namespace quillmark
