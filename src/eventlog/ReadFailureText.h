// The words in which the dump tool and the window tell why a log could not be read.
#pragma once

#include <cstdint>
#include <string>

namespace quillmark {

// Why an open or a read of a log failed with the error code, e.g. "not an event log or corrupt
// (error 1500)".
std::string logErrorReason(std::uint32_t code);

// The same, led by the service's own reason when it gave one: "<serviceReason> (<words of
// code>)", e.g. "no default file System32/config/AppEvent.Evt inside the system root /x (...)
// (file not found (error 2))".
std::string logErrorReason(std::uint32_t code, const std::string &serviceReason);

// The records a read passed over as damaged, e.g. "19 records lost to damage".
std::string lostRecordsText(std::uint64_t lost);

// What is wrong with an offline system folder, e.g. "system root /x (from --root): no such
// folder"; empty when it is a folder. from names where the folder came from and may be empty.
std::string systemRootProblem(const std::string &root, const std::string &from);

} // namespace quillmark
