// Environment-variable references in module lists, the environment they come from, and the
// shell's file-existence test.
#pragma once

#include "platform/Platform.h"

#include <string>
#include <vector>

namespace quillmark {

// Environment entries "name=value", in the block's order.
using EnvironmentList = std::vector<std::u16string>;

// The environment block's entries, trimmed, without those starting with "=".
EnvironmentList ReadEnvironmentList(Platform &platform);

// Text with every reference to an environment variable replaced: "%NAME%" anywhere, or, for a
// variable whose percent form does not occur, a backslash followed by NAME (the native form, as
// in "\SystemRoot\System32"), both found without regard to the case of a to z. References are
// located in the text as it was given, so a value put in is never searched again. After a
// variable's references are replaced, a first " (x86)" is taken out when the text then names no
// existing file. Environment is the list to use; without it the environment is read.
std::u16string ExpandPathVariables(Platform &platform, const std::u16string &Text,
                                   const EnvironmentList *Environment = nullptr);

// Whether the shell can describe Path (an existing file or folder), with the 32-bit file-system
// redirection switched off around the call where the platform has it. False for an empty path.
bool ShellFileExists(Platform &platform, const std::u16string &Path);

} // namespace quillmark
