// The logs a system has: the registered ones and, on an offline system folder, its channel logs.
#include "eventlog/SystemLogs.h"

#include "eventlog/EventLogReader.h"
#include "eventlog/TextCase.h"
#include "platform/EventLogService.h"

#include <algorithm>
#include <array>

namespace quillmark {

namespace {

std::u16string folded(std::u16string_view text) {
  return UnicodeUpperCase(std::u16string(text));
}

// Where the three standard logs stand at the top; every other log after them.
std::size_t standardRank(const std::u16string &name) {
  static const std::array<std::u16string, 3> standard{u"APPLICATION", u"SYSTEM", u"SECURITY"};
  const std::u16string upper = folded(name);
  return static_cast<std::size_t>(std::find(standard.begin(), standard.end(), upper) -
                                  standard.begin());
}

} // namespace

std::vector<SystemLog> listSystemLogs(Platform &platform) {
  // The reader's own discovery, on a reader of its own so that no caller's reader is disturbed.
  TEventLog reader(true, platform);
  reader.DiscoverContainers();
  EventLogService *service = platform.eventLog;

  std::vector<SystemLog> logs;
  for (std::uint32_t i = 0; i < reader.ContainerCount(); ++i) {
    const TLogContainer container = reader.GetCont(static_cast<std::int32_t>(i));
    if (findSystemLog(logs, container.Name) != nullptr)
      continue;
    logs.push_back({container.Name, service ? service->logFileOf(container.Name) : u"",
                    SystemLogKind::registered});
  }
  std::stable_sort(logs.begin(), logs.end(), [](const SystemLog &a, const SystemLog &b) {
    const std::size_t rankA = standardRank(a.name), rankB = standardRank(b.name);
    if (rankA != rankB)
      return rankA < rankB;
    return folded(a.name) < folded(b.name);
  });

  if (service == nullptr)
    return logs;
  const std::size_t registered = logs.size();
  for (const ChannelLogFile &channel : service->channelLogs()) {
    const std::u16string file = folded(channel.file);
    const bool known = std::any_of(logs.begin(), logs.end(), [&](const SystemLog &log) {
      return folded(log.name) == folded(channel.channel) ||
             (!log.file.empty() && folded(log.file) == file);
    });
    if (!known)
      logs.push_back({channel.channel, channel.file, SystemLogKind::channel});
  }
  // The service lists its channels in its own order; the list keeps one.
  std::stable_sort(
      logs.begin() + static_cast<std::ptrdiff_t>(registered), logs.end(),
      [](const SystemLog &a, const SystemLog &b) { return folded(a.name) < folded(b.name); });
  return logs;
}

const SystemLog *findSystemLog(const std::vector<SystemLog> &logs, std::u16string_view name) {
  const std::u16string wanted = folded(name);
  for (const SystemLog &log : logs)
    if (folded(log.name) == wanted)
      return &log;
  return nullptr;
}

} // namespace quillmark
