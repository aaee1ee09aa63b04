// quillmark-dump's work: read a log through the event log component and print it as JSON lines.
#pragma once

#include "DumpOptions.h"

#include <cstdio>

namespace quillmark {

struct Platform;

// Prints the records to out; on bad input one line to err and 1. The platform's services are
// the defaults for what the options do not replace.
int runDump(const DumpOptions &options, Platform &platform, std::FILE *out, std::FILE *err);

} // namespace quillmark
