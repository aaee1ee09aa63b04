// Texts about the machine and the program: the local computer's name and a file's version.
#pragma once

#include <string>

namespace quillmark {

// The local computer's name exactly as the system reports it; empty when it cannot be had.
std::u16string GetLocalComputerName();

// The file's version as major.minor.release (the build number is left out); 0.0.0 when the
// file carries no readable version.
std::u16string GetFileVersionText(const std::u16string &FileName);

} // namespace quillmark
