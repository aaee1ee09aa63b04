// quillmark-dump --list-logs: the logs of a system, one a line, with their record counts.
#pragma once

#include <cstdio>
#include <string>

namespace quillmark {

struct Platform;

// One line per log of the platform's system, in the order listSystemLogs gives: three fields
// separated by a TAB, the log's name (what --log takes), its file relative to the system folder
// ("-" when it has none that can be found) and the number of records it holds, or, when it
// cannot be read, "unreadable: " and the reason. Control characters in a name or a file are
// printed as "?"; the service's own reason gives the reasons their detail. 0, or 1 when the output
// cannot be written.
int printLogList(Platform &platform, std::FILE *out, std::FILE *err);

} // namespace quillmark
