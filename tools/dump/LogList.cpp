// quillmark-dump --list-logs: the logs of a system, one a line, with their record counts.
#include "LogList.h"

#include "OutputBuffer.h"
#include "eventlog/ReadFailureText.h"
#include "eventlog/SystemLogs.h"
#include "platform/EventLogService.h"
#include "platform/LittleEndian.h"
#include "platform/Platform.h"
#include "platform/Utf.h"

#include <vector>

namespace quillmark {

namespace {

// Tabs and line breaks in a field would break the line into other fields or lines.
std::string fieldText(const std::u16string &text) {
  std::string field = utf16ToUtf8(text);
  for (char &c : field)
    if (static_cast<unsigned char>(c) < 0x20)
      c = '?';
  return field;
}

std::string reasonOf(std::uint32_t code, const EventLogService &service) {
  if (!service.lastReason().empty())
    return service.lastReason() + " (" + logErrorReason(code) + ")";
  return logErrorReason(code);
}

// The number of records of the log, read through the service as the reader reads it, or why it
// cannot be read.
std::string countRecords(EventLogService &service, const std::u16string &name) {
  const EventLogHandle log = service.open(u"", name);
  if (log == noEventLog)
    return "unreadable: " + reasonOf(service.lastError(), service);
  std::vector<std::uint8_t> buffer(64 * 1024);
  std::uint64_t count = 0;
  std::string failure;
  for (;;) {
    std::uint32_t bytesRead = 0, bytesNeeded = 0;
    if (!service.read(log, eventlogSequentialRead | eventlogBackwardsRead, 0, buffer.data(),
                      static_cast<std::uint32_t>(buffer.size()), bytesRead, bytesNeeded)) {
      const std::uint32_t code = service.lastError();
      if (code == kErrorInsufficientBuffer && bytesNeeded > buffer.size()) {
        buffer.resize(bytesNeeded);
        continue;
      }
      if (code != kErrorHandleEof)
        failure =
            "unreadable: after " + std::to_string(count) + " records, " + logErrorReason(code);
      break;
    }
    // Every record starts with its length; a length that cannot be walked ends the batch.
    for (std::uint32_t at = 0; at + 4 <= bytesRead;) {
      const std::uint32_t length = le::u32(&buffer[at]);
      if (length < 4 || length > bytesRead - at)
        break;
      ++count;
      at += length;
    }
  }
  service.close(log);
  return failure.empty() ? std::to_string(count) : failure;
}

} // namespace

int printLogList(Platform &platform, std::FILE *out, std::FILE *err) {
  int writeErrno = 0;
  OutputBuffer text(fileSink(out, writeErrno), 64 * 1024);
  for (const SystemLog &log : listSystemLogs(platform)) {
    text.append(fieldText(log.name));
    text.append("\t");
    text.append(log.file.empty() ? std::string("-") : fieldText(log.file));
    text.append("\t");
    text.append(platform.eventLog != nullptr ? countRecords(*platform.eventLog, log.name)
                                             : std::string("unreadable: no event log service"));
    text.append("\n");
  }
  return finishOutput(text, out, writeErrno, err);
}

} // namespace quillmark
