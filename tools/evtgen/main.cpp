// quillmark-evtgen: writes a classic .evt log file from a readable description.
#include "GeneratorFiles.h"
#include "LogDescription.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

namespace {
// Prints the usage text to stderr and returns exit status 1.
int usage() {
  std::fputs("usage: quillmark-evtgen [--records | --summary] DESCRIPTION OUTPUT\n"
             "  --records  write only the live records, one after the other, as a read\n"
             "             delivers them oldest first\n"
             "  --summary  also print what the log holds (live, stale, wrapped, split)\n",
             stderr);
  return 1;
}
} // namespace

int main(int argc, char **argv) {
  bool recordsOnly = false;
  bool summary = false;
  int first = 1;
  // Only the first argument is checked for an option, so the two options cannot be combined.
  // Exactly two arguments, description and output, must follow.
  if (argc > 1 && std::strcmp(argv[1], "--records") == 0) {
    recordsOnly = true;
    first = 2;
  } else if (argc > 1 && std::strcmp(argv[1], "--summary") == 0) {
    summary = true;
    first = 2;
  }
  if (argc - first != 2)
    return usage();
  try {
    std::ifstream in = quillmark::openDescription(argv[first]);
    const quillmark::LogDescription description = quillmark::parseLogDescription(in);
    std::vector<std::uint8_t> bytes;
    if (recordsOnly) {
      // Every event is encoded in order, numbered from firstRecordNumber, and concatenated. There
      // is no header, no ring, no eviction and no end-of-file record.
      for (std::size_t i = 0; i < description.events.size(); ++i) {
        const auto record = quillmark::encodeEventRecord(description.events[i],
                                                         description.layout.firstRecordNumber +
                                                             static_cast<std::uint32_t>(i));
        bytes.insert(bytes.end(), record.begin(), record.end());
      }
    } else {
      quillmark::GeneratedLog log = quillmark::writeEvtLog(description.events, description.layout);
      // The summary goes to stdout before the file is written, so it appears even if writing the
      // output fails.
      if (summary)
        std::printf("%zu events, %u live from number %u, %u stale in the slack, %s, %s\n",
                    description.events.size(), log.liveCount, log.firstLiveNumber, log.staleRecords,
                    log.wrapped ? "wrapped" : "not wrapped",
                    log.splitRecord ? "one record split" : "no record split");
      bytes = std::move(log.bytes);
    }
    quillmark::writeOutput(argv[first + 1], bytes);
  } catch (const std::exception &e) {
    // Parse, generation and write errors all name the description file and give exit status 1.
    std::fprintf(stderr, "quillmark-evtgen: %s: %s\n", argv[first], e.what());
    return 1;
  }
  return 0;
}
