// Command-line options of quillmark-dump.
#include "DumpOptions.h"

#include "filter/FilterParser.h"
#include "platform/Utf.h"

#include <functional>
#include <string_view>

namespace quillmark {

namespace {

// One entry of the option table: an argument must equal name exactly, so there is no
// "--name=value" form and no abbreviation.
struct Option {
  const char *name;
  // When set, the next argument is taken as the value whatever it looks like, so "--log --utc"
  // sets the log name to "--utc".
  bool takesValue;
  // A file or folder name: empty and undecodable values are refused, since the file they would
  // reach is not the one named.
  bool isPath;
  // Stores the value in the options; flags are called with nullptr and ignore it.
  std::function<void(DumpOptions &, const char *)> apply;
};

// Every option the tool knows; new options are one entry here and one line in dumpUsage().
const Option options[] = {
    {"--root", true, true, [](DumpOptions &o, const char *v) { o.root = v; }},
    {"--evt", true, true, [](DumpOptions &o, const char *v) { o.evtFile = v; }},
    {"--qmk", true, true, [](DumpOptions &o, const char *v) { o.qmkOut = v; }},
    {"--from-qmk", true, true, [](DumpOptions &o, const char *v) { o.qmkIn = v; }},
    {"--csv", true, true, [](DumpOptions &o, const char *v) { o.csvOut = v; }},
    {"--filter", true, false, [](DumpOptions &o, const char *v) { o.filter = utf8ToUtf16(v); }},
    {"--log", true, false, [](DumpOptions &o, const char *v) { o.logName = utf8ToUtf16(v); }},
    {"--utc", false, false, [](DumpOptions &o, const char *) { o.utc = true; }},
    {"--oldest-first", false, false, [](DumpOptions &o, const char *) { o.oldestFirst = true; }},
    {"--sort", false, false, [](DumpOptions &o, const char *) { o.sort = true; }},
    {"--no-expand", false, false, [](DumpOptions &o, const char *) { o.expand = false; }},
    {"--lookup-sid", false, false, [](DumpOptions &o, const char *) { o.lookupSid = true; }},
    {"--list-logs", false, false, [](DumpOptions &o, const char *) { o.listLogs = true; }},
    {"--help", false, false, [](DumpOptions &o, const char *) { o.help = true; }},
};

} // namespace

// A string literal with static storage: the caller keeps the pointer and frees nothing.
const char *dumpUsage() {
  return "usage: quillmark-dump [options]\n"
         "Reads an event log and prints one JSON object per record per line.\n"
         "  --root DIR      offline system root (default: QUILLMARK_SYSTEM_ROOT, else the\n"
         "                  bundled sample)\n"
         "  --evt FILE      read this one saved log file (with --root, with the message\n"
         "                  texts of that system)\n"
         "  --qmk OUT       save the records as an event list file (UTF-16, \",\" and \"|\"),\n"
         "                  filled as the window fills its rows, instead of printing them\n"
         "  --from-qmk IN   print each row of an event list file as a JSON array of its\n"
         "                  8 cell texts (reads no log)\n"
         "  --csv OUT       save the records as CSV (UTF-8 with mark, ISO 8601 dates) instead\n"
         "                  of printing them\n"
         "  --filter TEXT   only the records the filter text lets through: terms id:, type:,\n"
         "                  after:, before:, text:, user:, computer:, category:, source:,\n"
         "                  and plain words tested on the source (see README)\n"
         "  --log NAME      log to read (default Application): a registered log or a\n"
         "                  channel such as Microsoft-Windows-Sysmon/Operational\n"
         "  --list-logs     print the system's logs, one a line: name, file (relative to the\n"
         "                  system folder, \"-\" when none is found) and record count (or\n"
         "                  \"unreadable: \" and the reason), separated by TABs\n"
         "  --utc           time stamps in UTC instead of local time\n"
         "  --oldest-first  read the oldest record first (default: newest first)\n"
         "  --sort          order the records by time after the read\n"
         "  --no-expand     no message texts from the sources' message modules\n"
         "  --lookup-sid    turn SIDs into account names\n"
         "  --help          this text\n";
}

// Arguments apply left to right, so a repeated option is applied again and a later value replaces
// an earlier one. The checks between options run only after every argument is read, so their order
// on the line does not matter. On failure, result may already hold some of the values.
bool parseDumpOptions(int argc, const char *const *argv, DumpOptions &result, std::string &error) {
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const Option *match = nullptr;
    // The names in the table are distinct, so at most one entry matches.
    for (const Option &option : options)
      if (arg == option.name)
        match = &option;
    if (match == nullptr) {
      // "-x" gives "unknown option -x" and "foo" gives "unexpected argument foo"; an empty
      // argument does not start with "-", so it counts as unexpected.
      error = arg.starts_with("-") ? "unknown option " + std::string(arg)
                                   : "unexpected argument " + std::string(arg);
      return false;
    }
    const char *value = nullptr;
    if (match->takesValue) {
      // With argv {"--log"} and argc 1, i + 1 is 1, which is not below argc, so the value is
      // missing.
      if (i + 1 >= argc) {
        error = "option " + std::string(arg) + " needs a value";
        return false;
      }
      // The pre-increment consumes the value, so the loop does not read it again as an option.
      value = argv[++i];
      const std::string_view text = value;
      if (match->isPath && text.empty()) {
        error = "option " + std::string(arg) + " needs a non-empty name";
        return false;
      }
      // A value that does not survive the round trip through UTF-16 is not valid UTF-8.
      if (utf16ToUtf8(utf8ToUtf16(text)) != text) {
        error = "the value of " + std::string(arg) + " is not valid UTF-8";
        return false;
      }
    }
    // value is still nullptr here for options that take no value.
    match->apply(result, value);
  }
  // --from-qmk prints an existing event list file and reads no log, so a system root, a saved log
  // or a list output has nothing to act on.
  if (!result.qmkIn.empty() &&
      (!result.root.empty() || !result.evtFile.empty() || !result.qmkOut.empty())) {
    error = "--from-qmk excludes --root, --evt and --qmk";
    return false;
  }
  if (result.listLogs &&
      (!result.evtFile.empty() || !result.qmkOut.empty() || !result.qmkIn.empty())) {
    error = "--list-logs excludes --evt, --qmk and --from-qmk";
    return false;
  }
  // The rows of an event list file are printed as they are, so neither CSV output nor a filter
  // applies to them.
  if (!result.qmkIn.empty() && (!result.csvOut.empty() || !result.filter.empty())) {
    error = "--from-qmk excludes --csv and --filter";
    return false;
  }
  if (!result.csvOut.empty() && !result.qmkOut.empty()) {
    error = "--csv and --qmk exclude each other";
    return false;
  }
  // The filter is parsed here only to report a bad query before any reading starts; runDump parses
  // it again from the stored text.
  if (const FilterQuery query = parseFilter(result.filter); query.failed()) {
    error = "--filter: " + utf16ToUtf8(query.error());
    return false;
  }
  return true;
}

} // namespace quillmark
