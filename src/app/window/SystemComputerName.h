// The computer name of the system whose log the window lists, as its registry records it.
#pragma once

#include "platform/Platform.h"

#include <string>

namespace quillmark {

// The value ComputerName of SYSTEM\CurrentControlSet\Control\ComputerName\ComputerName read
// through the platform's registry; empty when the registry does not hold it.
std::u16string systemComputerName(Platform &platform);

} // namespace quillmark
