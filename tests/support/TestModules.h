// The message modules the build makes from tests/platform/data's .mc files (QM_TEST_MODULES_DIR).
#pragma once

#include <filesystem>

namespace quillmark::testing {

inline std::filesystem::path testModule(const char *name) {
  return std::filesystem::path(QM_TEST_MODULES_DIR) / name;
}

} // namespace quillmark::testing
