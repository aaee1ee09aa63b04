// The logs a system has: the registered ones and, on an offline system folder, its channel logs.
#pragma once

#include "platform/Platform.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

enum class SystemLogKind : std::uint8_t {
  // Listed under the registry's EventLog key (or one of the three standard logs where no
  // registry can be read): what the classic interface serves.
  registered,
  // A file of the channel folder that no registered log names.
  channel,
};

struct SystemLog {
  // What a reader's SourceName (and quillmark-dump --log) takes to read the log.
  std::u16string name;
  // The file that is read, relative to the system folder with '/' between its components; empty
  // when the log has none that can be found (reading it then says why) or the platform cannot
  // tell (Windows).
  std::u16string file;
  SystemLogKind kind = SystemLogKind::registered;

  bool operator==(const SystemLog &) const = default;
};

// The logs of the platform's system, each once: the logs the reader's discovery finds in the
// registry, Application, System and Security first (those of them that are there) and the others
// ordered by name without regard to case; then the channel logs the event log service reads by
// name, ordered by name, leaving out those whose name or file a registered log already has.
std::vector<SystemLog> listSystemLogs(Platform &platform);

// The log of that name, compared without regard to case; nullptr when the list has none.
const SystemLog *findSystemLog(const std::vector<SystemLog> &logs, std::u16string_view name);

} // namespace quillmark
