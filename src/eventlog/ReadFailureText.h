// The words in which the dump tool and the window tell why a log could not be read.
#pragma once

#include <cstdint>
#include <string>

namespace quillmark {

// Why an open or a read of a log failed with the error code, e.g. "not an event log or corrupt
// (error 1500)".
std::string logErrorReason(std::uint32_t code);

// An offline system folder that does not exist: "no such system root: " and the folder.
std::string noSuchSystemRootText(const std::string &root);

} // namespace quillmark
