// quillmark-dump: one JSON object per event record per line.
#include "DumpOptions.h"
#include "DumpRun.h"
#include "platform/Platform.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char **argv) {
  quillmark::DumpOptions options;
  std::string error;
  // argv[0] is skipped, so the parser sees only the arguments. Both a parse error and any
  // exception escaping runDump end as one stderr line and status 1.
  if (!quillmark::parseDumpOptions(argc - 1, argv + 1, options, error)) {
    std::fprintf(stderr, "quillmark-dump: %s (see --help)\n", error.c_str());
    return 1;
  }
  try {
    return quillmark::runDump(options, quillmark::defaultPlatform(), stdout, stderr);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "quillmark-dump: %s\n", e.what());
    return 1;
  }
}
