// The channel log folder of an offline system: its .evtx files and the channels they stand for.
#pragma once

#include "platform/EventLogService.h"
#include "platform/offline/files/WindowsPathMapper.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// Every Windows since Vista keeps one .evtx file per channel in System32\winevt\Logs, named after
// the channel with each "/" written as "%4" (Microsoft-Windows-Sysmon%4Operational.evtx holds the
// channel Microsoft-Windows-Sysmon/Operational). The channel configuration that could name
// another folder lies in the SOFTWARE hive, which the offline system does not read, so the folder
// is always this one (its components matched without regard to case).
class ChannelLogFolder {
public:
  explicit ChannelLogFolder(WindowsPathMapper paths) : paths_(std::move(paths)) {}

  // The channel a file name stands for: the name without its ".evtx" (any case), each "%4" read
  // as "/"; empty for a file of another kind or a bare ".evtx".
  static std::u16string channelOfFile(std::u16string_view fileName);
  // The file name of a channel: each "/" written as "%4", ".evtx" appended; empty for a name no
  // file of the folder can carry (empty, "." or "..", a backslash or a character Windows file
  // names exclude).
  static std::u16string fileOfChannel(std::u16string_view channel);

  // The folder on the host; nullopt when the system has none inside its root.
  std::optional<std::filesystem::path> folder() const;
  // Every regular .evtx file of the folder (a link counts when it resolves inside the root),
  // with its channel name, ordered by channel name without regard to case. File names that are
  // not valid UTF-8 are left out: no channel name would reach them.
  std::vector<ChannelLogFile> list() const;
  // The host path of the channel's file; nullopt when the folder holds no such regular file.
  std::optional<std::filesystem::path> find(std::u16string_view channel) const;

private:
  WindowsPathMapper paths_;
};

} // namespace quillmark
