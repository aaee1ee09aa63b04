/*
 * Builds a Windows-style environment block once, at construction. It takes the process environment
 * or given entries, drops empty entries and any SystemRoot or windir, and adds both names set to
 * the Windows folder. It then sorts the entries by upper-cased name and joins them, each ending in
 * a NUL, with one more NUL at the end.
 */
#include "OfflineEnvironment.h"

#include "platform/offline/files/TextEncoding.h"

#include <algorithm>

extern char **environ;

namespace quillmark {

namespace {

std::vector<std::u16string> processEntries() {
  std::vector<std::u16string> entries;
  // Reads the POSIX environ list up to its null entry; a null environ gives no entries.
  for (char **e = environ; e != nullptr && *e != nullptr; ++e) {
    entries.push_back(utf8ToUtf16(*e));
  }
  return entries;
}

std::u16string nameOf(const std::u16string &entry) {
  // An entry may start with "=" (the per-drive folders of Windows); its name goes to the next one.
  const std::size_t cut = entry.find(u'=', 1);
  return entry.substr(0, cut);
}

} // namespace

OfflineEnvironment::OfflineEnvironment(std::u16string windowsDirectory)
    : OfflineEnvironment(std::move(windowsDirectory), processEntries()) {}

OfflineEnvironment::OfflineEnvironment(std::u16string windowsDirectory,
                                       std::vector<std::u16string> entries) {
  std::erase_if(entries, [](const std::u16string &entry) {
    const std::u16string name = nameOf(entry);
    return entry.empty() || equalsIgnoreCase(name, u"SystemRoot") ||
           equalsIgnoreCase(name, u"windir");
  });
  entries.push_back(u"SystemRoot=" + windowsDirectory);
  entries.push_back(u"windir=" + windowsDirectory);
  // A stable sort keeps entries with the same upper-cased name in their given order.
  std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
    return upperText(nameOf(a)) < upperText(nameOf(b));
  });
  for (const auto &entry : entries) {
    block_ += entry;
    block_.push_back(0);
  }
  block_.push_back(0);
}

std::u16string OfflineEnvironment::environmentStrings() {
  return block_;
}

} // namespace quillmark
