// quillmark-dump run inside the test: its options read as the program reads them, what it prints
// and says caught, and the JSON lines it prints read back. For tests linking quillmark_dump.
#pragma once

#include "DumpOptions.h"
#include "DumpRun.h"
#include "platform/Platform.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace quillmark::test {

// All that was written to a temporary file; closes it.
inline std::string slurp(std::FILE *f) {
  std::rewind(f);
  std::string text;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
    text.append(buffer, n);
  std::fclose(f);
  return text;
}

struct DumpToolRun {
  // The exit status: 1 for refused options too, as the program gives.
  int status = 0;
  // The options were refused and nothing ran.
  bool optionsRefused = false;
  // What it printed, whole and line by line.
  std::string out;
  std::vector<std::string> lines;
  // What it wrote to the error stream, or why the options were refused.
  std::string error;
};

inline DumpToolRun runDumpTool(std::vector<const char *> args,
                               Platform &platform = defaultPlatform()) {
  DumpToolRun run;
  DumpOptions options;
  if (!parseDumpOptions(static_cast<int>(args.size()), args.data(), options, run.error)) {
    run.status = 1;
    run.optionsRefused = true;
    return run;
  }
  std::FILE *out = std::tmpfile();
  std::FILE *err = std::tmpfile();
  run.status = runDump(options, platform, out, err);
  run.out = slurp(out);
  run.error = slurp(err);
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);)
    run.lines.push_back(line);
  return run;
}

// The value of one key of a JSON line: a number as written, a string decoded (the dump escapes
// only as \uXXXX, \" and \\).
inline std::string jsonField(const std::string &line, const std::string &key) {
  const std::string marker = "\"" + key + "\":";
  std::size_t at = line.find(marker);
  if (at == std::string::npos)
    return "<missing>";
  at += marker.size();
  if (line[at] != '"')
    return line.substr(at, line.find_first_of(",}", at) - at);
  std::string value;
  for (++at; at < line.size() && line[at] != '"'; ++at) {
    if (line[at] == '\\') {
      const char e = line[++at];
      if (e == 'u') {
        value.push_back(static_cast<char>(std::stoi(line.substr(at + 1, 4), nullptr, 16)));
        at += 4;
      } else {
        value.push_back(e);
      }
    } else {
      value.push_back(line[at]);
    }
  }
  return value;
}

} // namespace quillmark::test
