// The environment an offline system's programs would see: the real one plus its Windows folder.
#pragma once

#include "../Environment.h"

#include <string>
#include <vector>

namespace quillmark {

// The entries of the real environment, with SystemRoot and windir naming the offline Windows
// folder (replacing any of those names in any letter case), ordered by name without regard to case
// as a Windows environment block is.
class OfflineEnvironment : public Environment {
public:
  explicit OfflineEnvironment(std::u16string windowsDirectory);
  // An environment made of given "name=value" entries, to which the two names are added.
  OfflineEnvironment(std::u16string windowsDirectory, std::vector<std::u16string> entries);

  std::u16string environmentStrings() override;

private:
  std::u16string block_;
};

} // namespace quillmark
