// Command-line options of quillmark-dump.
#pragma once

#include <string>

namespace quillmark {

struct DumpOptions {
  std::string root;      // --root DIR: system root instead of the default one
  std::string evtFile;   // --evt FILE: one saved log file
  std::string qmkOut;    // --qmk OUT: save the records as an event list file instead of printing
  std::string qmkIn;     // --from-qmk IN: print the rows of an event list file
  std::string csvOut;    // --csv OUT: save the records as CSV instead of printing
  std::u16string filter; // --filter TEXT: only the records the filter query lets through
  std::u16string logName = u"Application";
  bool utc = false;
  bool oldestFirst = false;
  bool sort = false;
  bool expand = true;
  bool lookupSid = false;
  bool help = false;
  bool listLogs = false; // --list-logs: print the system's logs instead of reading one
};

// Fills options from the arguments (argv[0] excluded). False with a one-line reason in error
// for an unknown option, a missing value or a stray argument.
bool parseDumpOptions(int argc, const char *const *argv, DumpOptions &options, std::string &error);

// The --help text.
const char *dumpUsage();

} // namespace quillmark
