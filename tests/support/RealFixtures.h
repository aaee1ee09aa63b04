// Where the real-world fixtures are, and the Windows 7 SYSTEM hive unpacked for the tests that
// read it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace quillmark::testing {

inline std::filesystem::path realFixtures() {
  return QM_REAL_FIXTURES;
}

// Unpacks the xz-compressed hive into target; false when the fixture or xz is missing, and on
// Windows, whose builds read registry export files only (and whose shell has no xz).
inline bool unpackRealHive(const std::filesystem::path &target) {
#ifdef _WIN32
  (void)target;
  return false;
#else
  const auto packed = realFixtures() / "regipy-SYSTEM-win7.xz";
  if (!std::filesystem::exists(packed)) {
    return false;
  }
  std::filesystem::create_directories(target.parent_path());
  const std::string command = "xz -dc '" + packed.string() + "' > '" + target.string() + "'";
  std::error_code error;
  return std::system(command.c_str()) == 0 && std::filesystem::file_size(target, error) > 0 &&
         !error;
#endif
}

} // namespace quillmark::testing
