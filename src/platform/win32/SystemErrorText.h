// The system's own description of a Windows error code.
#pragma once

#include <cstdint>
#include <string>

namespace quillmark::win32 {

// FormatMessageW from the system's message table, as UTF-8 without the trailing line break;
// "Error N" when the system has no text for the code.
std::string systemErrorText(std::uint32_t code);

} // namespace quillmark::win32
