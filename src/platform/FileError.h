// The platform's file error: a file could not be created, opened, written or read.
#pragma once

#include <stdexcept>
#include <string>

namespace quillmark {

class FileError : public std::runtime_error {
public:
  enum class Operation { Create, Open, Write, Read };

  // systemCode is the platform's own error number; systemText its description.
  FileError(Operation operation, std::u16string fileName, int systemCode,
            const std::string &systemText);

  Operation operation() const { return operation_; }
  const std::u16string &fileName() const { return fileName_; }
  int systemCode() const { return systemCode_; }

private:
  Operation operation_;
  std::u16string fileName_;
  int systemCode_;
};

} // namespace quillmark
