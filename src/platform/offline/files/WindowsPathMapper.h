// Maps Windows paths of the offline system onto host paths inside its root folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// The root folder is the offline system's Windows folder (it holds System32). A Windows path maps
// into it when it names the Windows folder on the system drive; every component is matched without
// regard to case, and nothing outside the root is ever reached (no "..", no link leads out).
class WindowsPathMapper {
public:
  explicit WindowsPathMapper(std::filesystem::path root,
                             std::u16string windowsDirectory = u"C:\\WINDOWS");

  const std::filesystem::path &root() const { return root_; }
  // The Windows folder in Windows form, for example C:\WINDOWS.
  const std::u16string &windowsDirectory() const { return windowsDirectory_; }

  // The host path of an existing file or folder named by windowsPath; nullopt when the path lies
  // outside the Windows folder, is not absolute, or names nothing.
  std::optional<std::filesystem::path> map(std::u16string_view windowsPath) const;

  // The host path of an existing entry below the root, named by its components.
  std::optional<std::filesystem::path> resolve(const std::vector<std::u16string> &components) const;

  // The components of windowsPath below the Windows folder, after "." and ".." are applied the way
  // Windows applies them; nullopt when the path does not lie inside the Windows folder.
  std::optional<std::vector<std::u16string>>
  componentsBelowRoot(std::u16string_view windowsPath) const;

private:
  bool staysInside(const std::filesystem::path &hostPath) const;

  std::filesystem::path root_;
  std::u16string windowsDirectory_;
  char16_t drive_ = u'C';
  std::vector<std::u16string> windowsComponents_;
};

} // namespace quillmark
