// A Windows system folder built in a temporary folder, laid out as --root and the offline
// platform read it: registry export files in System32/config, logs, message modules in System32.
#pragma once

#include "TempFolder.h"
#include "TestSupport.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::test {

class TempSystemFolder {
public:
  explicit TempSystemFolder(std::string_view tag) : folder_(tag) {}

  const std::filesystem::path &path() const { return folder_.path(); }
  std::filesystem::path system32() const { return path() / "System32"; }

  // System32/config/<hive>.reg: an export file of keys (text in export notation, from the first
  // key on); its header line ends as the keys' lines do.
  std::filesystem::path writeHive(std::string_view hive, std::string_view keys) const {
    const char *lineEnd = keys.find('\r') != std::string_view::npos ? "\r\n" : "\n";
    return folder_.write(
        std::filesystem::path("System32") / "config" / (std::string(hive) + ".reg"),
        "Windows Registry Editor Version 5.00" + std::string(lineEnd) + std::string(keys));
  }

  // A file below System32, such as config/AppEvent.Evt or winevt/Logs/Application.evtx.
  std::filesystem::path writeSystemFile(const std::filesystem::path &relative,
                                        const std::vector<std::uint8_t> &bytes) const {
    const std::filesystem::path file = inSystem32(relative);
    writeFile(file, bytes);
    return file;
  }

  // A copy of a file below System32, such as a module (en-US/quillnet.dll.mui) or a log.
  void copySystemFile(const std::filesystem::path &source,
                      const std::filesystem::path &relative) const {
    const std::filesystem::path file = inSystem32(relative);
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::copy_file(source, file);
  }

private:
  // A path below System32 with the system's own separators, as the programs report paths.
  std::filesystem::path inSystem32(const std::filesystem::path &relative) const {
    return (system32() / relative).make_preferred();
  }

  TempFolder folder_;
};

} // namespace quillmark::test
