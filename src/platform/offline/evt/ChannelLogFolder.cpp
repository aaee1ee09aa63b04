// The channel log folder of an offline system: its .evtx files and the channels they stand for.
#include "platform/offline/evt/ChannelLogFolder.h"

#include "platform/Utf.h"
#include "platform/offline/files/TextEncoding.h"

#include <algorithm>
#include <system_error>

namespace quillmark {

namespace fs = std::filesystem;

namespace {

// Compared without regard to case when a name is read, but appended exactly as written when a name
// is built.
constexpr std::u16string_view kExtension = u".evtx";
// Stands for each "/" of a channel name, since "/" cannot appear in a file name.
constexpr std::u16string_view kSlash = u"%4";

// The folder's components below the Windows folder.
std::vector<std::u16string> folderComponents() {
  return {u"System32", u"winevt", u"Logs"};
}

bool allowedInFileName(char16_t c) {
  return c >= 0x20 && c != u'\\' && c != u':' && c != u'*' && c != u'?' && c != u'"' && c != u'<' &&
         c != u'>' && c != u'|';
}

} // namespace

std::u16string ChannelLogFolder::channelOfFile(std::u16string_view fileName) {
  // A name no longer than ".evtx" (such as a bare ".evtx") has no channel.
  if (fileName.size() <= kExtension.size() ||
      !equalsIgnoreCase(fileName.substr(fileName.size() - kExtension.size()), kExtension))
    return {};
  const std::u16string_view stem = fileName.substr(0, fileName.size() - kExtension.size());
  std::u16string channel;
  // Example: "Microsoft-Windows-Sysmon%4Operational" becomes
  // "Microsoft-Windows-Sysmon/Operational"; a lone "%" or "%5" is copied as it stands.
  for (std::size_t i = 0; i < stem.size();) {
    if (stem.substr(i, kSlash.size()) == kSlash) {
      channel.push_back(u'/');
      i += kSlash.size();
    } else {
      channel.push_back(stem[i++]);
    }
  }
  return channel;
}

std::u16string ChannelLogFolder::fileOfChannel(std::u16string_view channel) {
  // "." and ".." are refused because they name folders, not files.
  if (channel.empty() || channel == u"." || channel == u"..")
    return {};
  std::u16string file;
  for (const char16_t c : channel) {
    if (c == u'/')
      file.append(kSlash);
    else if (!allowedInFileName(c))
      return {};
    else
      file.push_back(c);
  }
  file.append(kExtension);
  return file;
}

std::optional<fs::path> ChannelLogFolder::folder() const {
  std::error_code ec;
  // An error from is_directory counts as no folder.
  const auto found = paths_.resolve(folderComponents());
  if (!found || !fs::is_directory(*found, ec))
    return std::nullopt;
  return found;
}

std::vector<ChannelLogFile> ChannelLogFolder::list() const {
  std::vector<ChannelLogFile> logs;
  const auto where = folder();
  if (!where)
    return logs;
  // Each listed file is given as a path relative to the root, with "/" separators.
  const std::u16string prefix = where->lexically_relative(paths_.root()).generic_u16string() + u"/";
  std::error_code ec;
  // The listing stops at the first iteration error, keeping the files already found.
  for (fs::directory_iterator it(*where, ec), end; !ec && it != end; it.increment(ec)) {
#ifdef _WIN32
    const std::wstring wide = it->path().filename().wstring();
    const std::u16string name(wide.begin(), wide.end());
#else
    const std::string raw = it->path().filename().string();
    const std::u16string name = utf8ToUtf16(raw);
    // A name that does not survive the UTF-8 round trip is skipped.
    if (utf16ToUtf8(name) != raw)
      continue;
#endif
    const std::u16string channel = channelOfFile(name);
    // Drops files whose channel could not be mapped back to a file name, such as a host name
    // containing a backslash.
    if (channel.empty() || fileOfChannel(channel).empty())
      continue;
    // Resolved again so that a link leading out of the root is not listed.
    std::vector<std::u16string> components = folderComponents();
    components.push_back(name);
    std::error_code fileError;
    const auto file = paths_.resolve(components);
    if (!file || !fs::is_regular_file(*file, fileError))
      continue;
    // The file name found on disk is kept, not one rebuilt from the channel, so its case is
    // preserved.
    logs.push_back({channel, prefix + name});
  }
  std::sort(logs.begin(), logs.end(), [](const ChannelLogFile &a, const ChannelLogFile &b) {
    const std::u16string upperA = upperText(a.channel), upperB = upperText(b.channel);
    // Ties in case are broken by exact comparison, so "App" sorts before "app".
    return upperA != upperB ? upperA < upperB : a.channel < b.channel;
  });
  return logs;
}

std::optional<fs::path> ChannelLogFolder::find(std::u16string_view channel) const {
  const std::u16string name = fileOfChannel(channel);
  if (name.empty())
    return std::nullopt;
  std::vector<std::u16string> components = folderComponents();
  components.push_back(name);
  std::error_code ec;
  const auto file = paths_.resolve(components);
  if (!file || !fs::is_regular_file(*file, ec))
    return std::nullopt;
  return file;
}

} // namespace quillmark
