// The reasons of failed reads, in the words every program of the project uses.
#include "eventlog/ReadFailureText.h"

#include "platform/ErrorCodes.h"

namespace quillmark {

std::string logErrorReason(std::uint32_t code) {
  switch (code) {
  case kErrorFileNotFound:
    return "file not found (error 2)";
  case kErrorEventLogFileCorrupt:
    return "not an event log or corrupt (error 1500)";
  case kErrorRpcServerUnavailable:
    return "computer cannot be reached (error 1722)";
  default:
    return "error " + std::to_string(code);
  }
}

std::string noSuchSystemRootText(const std::string &root) {
  return "no such system root: " + root;
}

} // namespace quillmark
