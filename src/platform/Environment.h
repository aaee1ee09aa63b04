// The process environment block, in the shape of GetEnvironmentStringsW.
#pragma once

#include <string>

namespace quillmark {

class Environment {
public:
  virtual ~Environment() = default;

  // GetEnvironmentStringsW / FreeEnvironmentStringsW in one: NUL-terminated "name=value" entries
  // followed by one more NUL.
  virtual std::u16string environmentStrings() = 0;
};

} // namespace quillmark
