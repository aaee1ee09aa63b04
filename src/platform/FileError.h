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

  Operation operation() const { return FOperation; }
  const std::u16string &fileName() const { return FFileName; }
  int systemCode() const { return FSystemCode; }

private:
  Operation FOperation;
  std::u16string FFileName;
  int FSystemCode;
};

} // namespace quillmark
