// The process environment block of Windows.
#pragma once

#include "platform/Environment.h"

namespace quillmark {

// GetEnvironmentStringsW, copied, then FreeEnvironmentStringsW.
class Win32Environment : public Environment {
public:
  std::u16string environmentStrings() override;
};

} // namespace quillmark
