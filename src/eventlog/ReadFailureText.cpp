// The reasons of failed reads, in the words every program of the project uses.
#include "eventlog/ReadFailureText.h"

#include "platform/ErrorCodes.h"

#include <filesystem>
#include <system_error>

namespace quillmark {

// Four common codes get fixed words that end in their number; any other code gives "error" and its
// decimal value, e.g. 5 gives "error 5".
std::string logErrorReason(std::uint32_t code) {
  switch (code) {
  case kErrorFileNotFound:
    return "file not found (error 2)";
  case kErrorEventLogFileCorrupt:
    return "not an event log or corrupt (error 1500)";
  case kErrorEventLogFileChanged:
    return "log file changed during the read (error 1503)";
  case kErrorRpcServerUnavailable:
    return "computer cannot be reached (error 1722)";
  default:
    return "error " + std::to_string(code);
  }
}

std::string logErrorReason(std::uint32_t code, const std::string &serviceReason) {
  if (serviceReason.empty())
    return logErrorReason(code);
  // Reached only with a non-empty service reason: the code's words follow it in parentheses.
  return serviceReason + " (" + logErrorReason(code) + ")";
}

std::string systemRootProblem(const std::string &root, const std::string &from) {
  std::error_code ec;
  // Failures come back through ec instead of being thrown, so a missing or unreadable root still
  // yields words.
  const auto status = std::filesystem::status(root, ec);
  if (status.type() == std::filesystem::file_type::directory)
    return {};
  // A type of not_found or none stays "no such folder" unless ec holds some other error, whose
  // message is used instead.
  std::string what = "no such folder";
  if (status.type() != std::filesystem::file_type::not_found &&
      status.type() != std::filesystem::file_type::none)
    what = "not a folder";
  else if (ec && ec != std::errc::no_such_file_or_directory)
    what = ec.message();
  return "system root " + root + (from.empty() ? std::string() : " (from " + from + ")") + ": " +
         what;
}

std::string lostRecordsText(std::uint64_t lost) {
  // Only exactly 1 takes the singular; 0 gives "0 records lost to damage".
  return std::to_string(lost) + (lost == 1 ? " record" : " records") + " lost to damage";
}

} // namespace quillmark
