// quillmark-dump's work: read a log through the event log component and print it as JSON lines.
#include "DumpRun.h"

#include "CsvDump.h"
#include "JsonWriter.h"
#include "LogList.h"
#include "OutputBuffer.h"
#include "QmkDump.h"
#include "eventlog/EventFields.h"
#include "eventlog/EventLogComponent.h"
#include "eventlog/EventTime.h"
#include "eventlog/ReadFailureText.h"
#include "filter/FilterParser.h"
#include "platform/EventLogService.h"
#include "platform/Platform.h"
#include "platform/SavedLogEventLogService.h"
#include "platform/Utf.h"
#include "platform/offline/OfflineSystem.h"
#include "platform/offline/evt/OfflineEventLogService.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace quillmark {

namespace {

// The component as the window uses it, with the read direction open to the tool.
class DumpEventLog : public TDoZoR_EventLog {
public:
  using TDoZoR_EventLog::TDoZoR_EventLog;
  void SetReverseOrder(bool value) { FEL->SetReverseOrder(value); }
  const TLogRecords &Records() const { return FEL->recordList(); }
};

// Why a log file of an offline system cannot be read, when it is an .evtx log.
std::string notClassicLog(const std::filesystem::path &file) {
  if (file.empty())
    return {};
  char head[8] = {};
  std::ifstream in(file, std::ios::binary);
  in.read(head, sizeof head);
  const bool newFormat = in.gcount() == 8 && std::memcmp(head, "ElfFile", 8) == 0;
  std::string extension = file.extension().string();
  for (char &c : extension)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (newFormat || extension == ".evtx")
    return "its file " + file.string() + " is an .evtx log that cannot be read (damaged)";
  return {};
}

// What is wrong with the system root the options choose, naming where it came from; empty when
// it is a folder (or none is involved).
std::string rootProblem(const DumpOptions &options) {
  std::string root = options.root;
  std::string from = "--root";
#ifndef _WIN32
  if (root.empty() && options.evtFile.empty()) {
    const char *variable = std::getenv("QUILLMARK_SYSTEM_ROOT");
    if (variable == nullptr || *variable == '\0')
      return {};
    root = variable;
    from = "QUILLMARK_SYSTEM_ROOT";
  }
#endif
  if (root.empty())
    return {};
  return systemRootProblem(root, from);
}

int fail(std::FILE *err, const std::string &message) {
  std::fprintf(err, "quillmark-dump: %s\n", message.c_str());
  return 1;
}

} // namespace

int runDump(const DumpOptions &options, Platform &basePlatform, std::FILE *out, std::FILE *err) {
  if (options.help) {
    int writeErrno = 0;
    OutputBuffer text(fileSink(out, writeErrno), 4096);
    text.append(dumpUsage());
    return finishOutput(text, out, writeErrno, err);
  }
  if (!options.qmkIn.empty())
    return printEventList(options.qmkIn, out, err);
  Platform platform = basePlatform;
  std::unique_ptr<OfflineSystem> rootSystem;
  std::unique_ptr<SavedLogEventLogService> fileService;
  std::u16string what = u"log " + options.logName;
  if (const std::string why = rootProblem(options); !why.empty())
    return fail(err, why);
  if (!options.root.empty()) {
    rootSystem = std::make_unique<OfflineSystem>(options.root);
    rootSystem->install(platform);
  }
  if (!options.evtFile.empty()) {
    if (platform.eventLog == nullptr)
      return fail(err, "no event log service");
    fileService =
        std::make_unique<SavedLogEventLogService>(*platform.eventLog, utf8ToUtf16(options.evtFile));
    platform.eventLog = fileService.get();
    what = utf8ToUtf16(options.evtFile);
  }
  if (platform.eventLog == nullptr)
    return fail(err, "no event log service");
  if (options.listLogs)
    return printLogList(platform, out, err);

  DumpEventLog log(nullptr, platform);
  log.SetExpandMessages(options.expand);
  log.SetLookupSID(options.lookupSid);
  // CSV gives each local time its offset, so the read is then in UTC and the times are made
  // local as the CSV is written.
  std::optional<ZoneYears> csvZone;
  if (!options.csvOut.empty() && !options.utc && platform.timeZone != nullptr)
    csvZone.emplace(*platform.timeZone);
  log.SetConvertTimeToLocal(!options.utc && !csvZone);
  log.SetReverseOrder(!options.oldestFirst);

  // Problems met while reading go to the error stream once the read has ended: an unreadable
  // registry (descriptions fall back to raw inserts) and records skipped as damaged.
  const auto reportReadProblems = [&] {
    OfflineRegistry *registry =
        rootSystem ? &rootSystem->registry() : dynamic_cast<OfflineRegistry *>(platform.registry);
    if (registry != nullptr && !registry->problem().empty())
      std::fprintf(err, "quillmark-dump: warning: cannot read the registry: %s\n",
                   registry->problem().c_str());
    if (const std::uint64_t skipped = log.skippedRecords(); skipped > 0)
      std::fprintf(err, "quillmark-dump: warning: %s\n", lostRecordsText(skipped).c_str());
  };

  // Why the read failed, in the words of an error message; empty when it did not. A log
  // that cannot be opened is named as the options name it, and an offline system's .evtx file
  // that cannot be read says so.
  const auto readProblem = [&]() -> std::string {
    const ReadOutcome &outcome = log.readOutcome();
    // A read is cancelled only when the output failed, which the output reports itself.
    if (!outcome.failed())
      return {};
    if (outcome.end == ReadOutcome::End::ReadFailed)
      return "cannot read " + utf16ToUtf8(what) + ": " + outcome.reason;
    std::string why;
    if (rootSystem && options.evtFile.empty())
      why = notClassicLog(rootSystem->eventLog().logFile(options.logName));
    return "cannot open " + utf16ToUtf8(what) + ": " + (why.empty() ? outcome.reason : why);
  };

  // Each record goes to sink as it is decoded and is dropped at once, so memory stays flat
  // whatever the log's size; only sorting needs every record kept until the read ends.
  const auto read = [&](const std::function<void(const TLogRecord &)> &sink,
                        const std::function<bool()> &stop) {
    // An unsorted run keeps no records: the reader builds each one in its working record,
    // whose room serves the next.
    log.setKeepRecords(options.sort);
    if (!options.sort)
      log.SetOnReadEventLog([&](TEventLog *, const TLogRecord &record, bool &cancel) {
        sink(record);
        cancel = stop();
      });
    log.SetSourceName(options.logName);
    // A log that did not open read nothing: its reason is all there is to say.
    if (log.readOutcome().end != ReadOutcome::End::OpenFailed)
      reportReadProblems();
    if (!options.sort)
      return;
    log.Sort();
    for (const TLogRecord &record : log.Records()) {
      sink(record);
      if (stop())
        break;
    }
  };

  const FilterQuery query = parseFilter(options.filter);
  // Without a filter the sink is used as it is, so an unfiltered run pays nothing for it.
  const auto filtered = [&query](const RecordSink &sink) -> RecordSink {
    if (query.empty())
      return sink;
    return [&query, sink](const TLogRecord &record) {
      if (query.matches(eventFields(record)))
        sink(record);
    };
  };
  // A file of a read that did not complete is not written: the error is raised before the file
  // is.
  const auto readWhole = [&](const RecordSink &add) {
    read(add, [] { return false; });
    if (const std::string problem = readProblem(); !problem.empty())
      throw std::runtime_error(problem);
  };

  if (!options.csvOut.empty())
    return writeCsvFile(readWhole, query, options.utc, csvZone ? &*csvZone : nullptr,
                        options.csvOut, err);
  if (!options.qmkOut.empty())
    return writeEventList([&](const RecordSink &add) { readWhole(filtered(add)); }, options.qmkOut,
                          err);

  int writeErrno = 0;
  OutputBuffer text(fileSink(out, writeErrno));
  read(filtered([&text](const TLogRecord &record) { appendRecordJson(text, record); }),
       [&text] { return text.failed(); });
  // The records printed so far are kept, and the error follows them.
  if (const int written = finishOutput(text, out, writeErrno, err); written != 0)
    return written;
  if (const std::string problem = readProblem(); !problem.empty())
    return fail(err, problem);
  return 0;
}

} // namespace quillmark
