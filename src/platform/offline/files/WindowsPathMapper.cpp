/*
 * Turns a Windows path into a host path: componentsBelowRoot parses drive and separators, applies
 * "." and "..", and strips the Windows folder's components taken by the constructor; resolve finds
 * each remaining name on disk without regard to case; staysInside checks the real path still lies
 * under the real root.
 */
#include "platform/offline/files/WindowsPathMapper.h"

#include "platform/offline/files/TextEncoding.h"

#include <system_error>

namespace quillmark {

namespace {

// Every separator ends a component, so "\a//b" gives "", "a", "", "b"; callers drop the empty
// ones.
std::vector<std::u16string> splitComponents(std::u16string_view path) {
  std::vector<std::u16string> parts;
  std::u16string current;
  for (const char16_t c : path) {
    if (c == u'\\' || c == u'/') {
      parts.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  parts.push_back(current);
  return parts;
}

bool validComponent(std::u16string_view name) {
  for (const char16_t c : name) {
    if (c < 0x20 || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' ||
        c == u'|') {
      return false;
    }
  }
  return true;
}

} // namespace

WindowsPathMapper::WindowsPathMapper(std::filesystem::path root, std::u16string windowsDirectory)
    : root_(std::move(root)), windowsDirectory_(std::move(windowsDirectory)) {
  // Only a drive-letter form sets the drive and components; otherwise the drive stays C and no
  // components are compared, so every path on that drive maps.
  if (windowsDirectory_.size() >= 2 && windowsDirectory_[1] == u':') {
    drive_ = upperChar(windowsDirectory_[0]);
    for (auto &part : splitComponents(std::u16string_view(windowsDirectory_).substr(2))) {
      if (!part.empty()) {
        windowsComponents_.push_back(part);
      }
    }
  }
}

std::optional<std::vector<std::u16string>>
WindowsPathMapper::componentsBelowRoot(std::u16string_view windowsPath) const {
  std::u16string_view rest;
  // Accepts "X:\" or a single leading separator; a UNC path ("\\server"), a drive-relative
  // "C:name" and a bare "C:" all fall to the last branch.
  if (windowsPath.size() >= 3 && windowsPath[1] == u':' &&
      (windowsPath[2] == u'\\' || windowsPath[2] == u'/')) {
    if (upperChar(windowsPath[0]) != drive_) {
      return std::nullopt;
    }
    rest = windowsPath.substr(3);
  } else if (!windowsPath.empty() && (windowsPath[0] == u'\\' || windowsPath[0] == u'/') &&
             (windowsPath.size() == 1 || (windowsPath[1] != u'\\' && windowsPath[1] != u'/'))) {
    // Rooted on the current drive, which is the system drive here.
    rest = windowsPath.substr(1);
  } else {
    return std::nullopt;
  }
  // "." and ".." apply to the whole path first; at the drive's root ".." stays there.
  std::vector<std::u16string> full;
  for (auto &part : splitComponents(rest)) {
    if (part.empty() || part == u".") {
      continue;
    }
    // Example: "C:\Windows\..\..\WINDOWS\x" empties the list at the first "..", stays empty at the
    // second, and ends as WINDOWS, x.
    if (part == u"..") {
      if (!full.empty()) {
        full.pop_back();
      }
      continue;
    }
    if (!validComponent(part)) {
      return std::nullopt;
    }
    full.push_back(std::move(part));
  }
  // With the default folder "C:\" is rejected here and "C:\Temp" by the comparison below, while
  // "c:\windows\System32\x.dll" yields System32, x.dll.
  if (full.size() < windowsComponents_.size()) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < windowsComponents_.size(); ++i) {
    if (!equalsIgnoreCase(full[i], windowsComponents_[i])) {
      return std::nullopt;
    }
  }
  return std::vector<std::u16string>(
      full.begin() + static_cast<std::ptrdiff_t>(windowsComponents_.size()), full.end());
}

std::optional<std::filesystem::path> WindowsPathMapper::map(std::u16string_view windowsPath) const {
  const auto components = componentsBelowRoot(windowsPath);
  if (!components) {
    return std::nullopt;
  }
  return resolve(*components);
}

std::optional<std::filesystem::path>
WindowsPathMapper::resolve(const std::vector<std::u16string> &components) const {
  std::error_code ec;
  std::filesystem::path current = root_;
  if (!std::filesystem::is_directory(current, ec)) {
    return std::nullopt;
  }
  for (const auto &component : components) {
    if (component.empty() || component == u"." || component == u".." ||
        !validComponent(component)) {
      return std::nullopt;
    }
    if (!std::filesystem::is_directory(current, ec)) {
      return std::nullopt;
    }
    const std::string exact = utf16ToUtf8(component);
    std::filesystem::path next = current / exact;
    // symlink_status looks at the entry itself, so a dangling link of the exact name is taken and
    // then fails the exists check after the loop.
    if (!std::filesystem::exists(std::filesystem::symlink_status(next, ec))) {
      bool found = false;
      // Otherwise the first entry in directory order that matches without regard to case is used;
      // a listing error ends the scan as not found.
      for (std::filesystem::directory_iterator it(current, ec), end; !ec && it != end;
           it.increment(ec)) {
        const std::u16string name = utf8ToUtf16(it->path().filename().string());
        if (equalsIgnoreCase(name, component)) {
          next = it->path();
          found = true;
          break;
        }
      }
      if (!found) {
        return std::nullopt;
      }
    }
    current = std::move(next);
  }
  // exists follows links, and staysInside catches a link that leads out of the root.
  if (!std::filesystem::exists(current, ec) || !staysInside(current)) {
    return std::nullopt;
  }
  return current;
}

bool WindowsPathMapper::staysInside(const std::filesystem::path &hostPath) const {
  std::error_code ec;
  const auto realRoot = std::filesystem::canonical(root_, ec);
  if (ec) {
    return false;
  }
  const auto real = std::filesystem::canonical(hostPath, ec);
  if (ec) {
    return false;
  }
  auto r = realRoot.begin();
  auto p = real.begin();
  // Whole components are compared, so a root /a/win does not contain /a/windows.
  for (; r != realRoot.end(); ++r, ++p) {
    if (p == real.end() || *p != *r) {
      return false;
    }
  }
  return true;
}

} // namespace quillmark
