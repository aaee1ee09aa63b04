// The words in which the dump tool and the window tell why a log could not be read.
#pragma once

#include <cstdint>
#include <string>

namespace quillmark {

// Why an open or a read of a log failed with the error code, e.g. "not an event log or corrupt
// (error 1500)".
std::string logErrorReason(std::uint32_t code);

// What is wrong with an offline system folder, e.g. "system root /x (from --root): no such
// folder"; empty when it is a folder. from names where the folder came from and may be empty.
std::string systemRootProblem(const std::string &root, const std::string &from);

} // namespace quillmark
