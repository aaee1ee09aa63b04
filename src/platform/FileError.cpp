// Message texts of the file error.
#include "platform/FileError.h"

#include "platform/Utf.h"

namespace quillmark {

namespace {

std::string describe(FileError::Operation operation, const std::u16string &fileName,
                     const std::string &systemText) {
  // "access" stays the verb for any value outside the four cases below.
  const char *verb = "access";
  switch (operation) {
  case FileError::Operation::Create:
    verb = "create";
    break;
  case FileError::Operation::Open:
    verb = "open";
    break;
  case FileError::Operation::Write:
    verb = "write";
    break;
  case FileError::Operation::Read:
    verb = "read";
    break;
  }
  // An Open of a.log with the text "denied" gives: Cannot open file "a.log": denied
  return std::string("Cannot ") + verb + " file \"" + utf16ToUtf8(fileName) + "\": " + systemText;
}

} // namespace

// The message is built in the base initializer, which runs before fileName is moved into
// fileName_, so describe still reads the name.
FileError::FileError(Operation operation, std::u16string fileName, int systemCode,
                     const std::string &systemText)
    : std::runtime_error(describe(operation, fileName, systemText)), operation_(operation),
      fileName_(std::move(fileName)), systemCode_(systemCode) {}

} // namespace quillmark
