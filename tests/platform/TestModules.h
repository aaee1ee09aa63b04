// The message modules that the build makes from the .mc files in data/.
#pragma once

#include <filesystem>

namespace quillmark::testing {

inline std::filesystem::path testModule(const char *name) {
  return std::filesystem::path(QM_TEST_MODULES_DIR) / name;
}

} // namespace quillmark::testing
