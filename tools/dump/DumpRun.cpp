// quillmark-dump's work: read a log through the event log component and print it as JSON lines.
#include "DumpRun.h"

#include "JsonWriter.h"
#include "QmkDump.h"
#include "eventlog/EventLogComponent.h"
#include "platform/EventLogService.h"
#include "platform/Platform.h"
#include "platform/SavedLogEventLogService.h"
#include "platform/Utf.h"
#include "platform/offline/OfflineEventLogService.h"
#include "platform/offline/OfflineSystem.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace quillmark {

namespace {

// The component as the window uses it, with the read direction open to the tool.
class DumpEventLog : public TDoZoR_EventLog {
public:
  using TDoZoR_EventLog::TDoZoR_EventLog;
  void SetReverseOrder(bool value) { FEL->SetReverseOrder(value); }
  const TLogRecords &Records() const { return FEL->RecordList(); }
};

std::string reason(std::uint32_t code) {
  switch (code) {
  case kErrorFileNotFound:
    return "file not found (error 2)";
  case kErrorEventLogFileCorrupt:
    return "not an event log or corrupt (error 1500)";
  case kErrorRpcServerUnavailable:
    return "computer cannot be reached (error 1722)";
  default:
    return "error " + std::to_string(code);
  }
}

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

int fail(std::FILE *err, const std::string &message) {
  std::fprintf(err, "quillmark-dump: %s\n", message.c_str());
  return 1;
}

} // namespace

int runDump(const DumpOptions &options, Platform &basePlatform, std::FILE *out, std::FILE *err) {
  if (options.help) {
    std::fputs(dumpUsage(), out);
    return 0;
  }
  if (!options.qmkIn.empty())
    return printEventList(options.qmkIn, out, err);
  Platform platform = basePlatform;
  std::unique_ptr<OfflineSystem> rootSystem;
  std::unique_ptr<SavedLogEventLogService> fileService;
  std::u16string what = u"log " + options.logName;
  if (!options.root.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(options.root, ec))
      return fail(err, "no such system root: " + options.root);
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

  // The component drops the reader's result, so the log is opened once here to report why it
  // cannot be read.
  const EventLogHandle probe = platform.eventLog->open(u"", options.logName);
  if (probe == noEventLog) {
    const std::uint32_t code = platform.eventLog->lastError();
    std::string why;
    if (rootSystem && options.evtFile.empty())
      why = notClassicLog(rootSystem->eventLog().logFile(options.logName));
    return fail(err,
                "cannot open " + utf16ToUtf8(what) + ": " + (why.empty() ? reason(code) : why));
  }
  platform.eventLog->close(probe);

  DumpEventLog log(nullptr, platform);
  log.SetExpandMessages(options.expand);
  log.SetLookupSID(options.lookupSid);
  log.SetConvertTimeToLocal(!options.utc);
  log.SetReverseOrder(!options.oldestFirst);
  log.SetSourceName(options.logName);
  if (options.sort)
    log.Sort();

  const std::int32_t count = static_cast<std::int32_t>(log.RecordCount());
  if (!options.qmkOut.empty())
    return writeEventList(
        count, [&log](std::int32_t index) { return log.GetRecord(index); }, options.qmkOut, err);

  std::string text;
  text.reserve(1 << 20);
  for (const TLogRecord &record : log.Records()) {
    appendRecordJson(text, record);
    if (text.size() >= (1u << 20)) {
      std::fwrite(text.data(), 1, text.size(), out);
      text.clear();
    }
  }
  std::fwrite(text.data(), 1, text.size(), out);
  if (std::fflush(out) != 0)
    return fail(err, "cannot write the output");
  return 0;
}

} // namespace quillmark
