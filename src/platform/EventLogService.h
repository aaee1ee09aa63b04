// The event log service: open, read and close a classic event log, with unsigned error codes.
#pragma once

#include "platform/ErrorCodes.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace quillmark {

// Opaque log handle; noEventLog means no handle came back.
using EventLogHandle = std::uintptr_t;
inline constexpr EventLogHandle noEventLog = 0;

// Read flags: exactly one of sequential/seek and exactly one of forwards/backwards.
inline constexpr std::uint32_t eventlogSequentialRead = 0x1;
inline constexpr std::uint32_t eventlogSeekRead = 0x2;
inline constexpr std::uint32_t eventlogForwardsRead = 0x4;
inline constexpr std::uint32_t eventlogBackwardsRead = 0x8;

// A log the service opens by a channel name rather than by a registered log's name: a file of
// the system's channel folder, named as the system names the channel.
struct ChannelLogFile {
  std::u16string channel;
  // Relative to the system folder, components separated by '/'.
  std::u16string file;

  bool operator==(const ChannelLogFile &) const = default;
};

// Opens, reads and closes classic event logs. Every call sets lastError(): 0 after success,
// otherwise the reason of the failure.
class EventLogService {
public:
  virtual ~EventLogService() = default;

  // Opens the log logName on machine (empty: this computer). A log name the service does not
  // know opens the Application log. Returns noEventLog on failure.
  virtual EventLogHandle open(const std::u16string &machine, const std::u16string &logName) = 0;

  // Opens a saved log file by its path. Returns noEventLog on failure (2 missing file, 1500 not
  // a log).
  virtual EventLogHandle openBackup(const std::u16string &path) = 0;

  // Reads records into buffer. Sequential reads (recordOffset ignored) start at the newest
  // (backwards) or the oldest (forwards) record and continue after the last record delivered;
  // seek reads start at record number recordOffset. On success bytesRead holds the whole
  // records that fit, in the requested direction, in the stored record layout. On failure
  // bytesRead is 0 and lastError() says why: 122 when the next record does not fit (bytesNeeded
  // is then its size), 38 at the end of the log.
  virtual bool read(EventLogHandle log, std::uint32_t flags, std::uint32_t recordOffset,
                    void *buffer, std::uint32_t bufferSize, std::uint32_t &bytesRead,
                    std::uint32_t &bytesNeeded) = 0;

  // Releases a handle from open or openBackup.
  virtual bool close(EventLogHandle log) = 0;

  // The error of the call just made on this service.
  virtual std::uint32_t lastError() const = 0;

  // The channel logs that open() reads by their channel names, ordered by name. The classic
  // interface opens only the logs the registry lists, so a service that reads no channel folder
  // lists none.
  virtual std::vector<ChannelLogFile> channelLogs() { return {}; }

  // The file open(u"", logName) reads, relative to the system folder with '/' between its
  // components; empty when there is none or the service cannot tell.
  virtual std::u16string logFileOf(const std::u16string & /*logName*/) { return {}; }

  // Damaged records of an open log that the service passes over and never delivers; a service
  // that cannot tell says 0.
  virtual std::uint64_t skippedRecords(EventLogHandle /*log*/) const { return 0; }

  // A flag the service watches while an open loads a large log, failing the open with 1223 once
  // it is set; nullptr watches none. The caller keeps the flag alive while it is set here. A
  // service whose opens are quick may ignore it.
  virtual void setCancelFlag(const std::atomic<bool> * /*flag*/) {}

  // Why the latest open failed in the service's own words (naming the file, say), beyond what
  // lastError() says; empty when the service has none.
  virtual std::string lastReason() const { return {}; }
};

} // namespace quillmark
