// The decoded event record, its type, one registered log and the per-record handler.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillmark {

class TEventLog;

// Stored in one byte; the ordinals are the picture indexes of the event grid.
enum TEventType : std::uint8_t {
  etError = 0,
  etWarning = 1,
  etInformation = 2,
  etAuditSuccess = 3,
  etAuditFailure = 4,
};

// Days since 30 December 1899; the fraction is the time of day. 1970-01-01 00:00 is 25569.0.
using DayCount = double;

// One decoded event, a plain value. A default-constructed record is the blank record.
struct TLogRecord {
  TEventType EventType = etError;
  DayCount DateTime = 0.0;
  std::u16string Source;
  std::u16string Category;
  std::uint32_t EventID = 0;
  std::u16string Username;
  std::u16string Domain;
  std::u16string Computer;
  std::u16string Description;
  std::u16string BinaryData;
  std::u16string CharData;
  // Kept for the details view, which the grid's columns do not show: the record's number in its
  // log and the high 16 bits of the stored event identifier (EventID keeps the low 16).
  std::uint32_t RecordNumber = 0;
  std::uint16_t Qualifiers = 0;

  bool operator==(const TLogRecord &) const = default;
};

using TLogRecords = std::vector<TLogRecord>;

// One registered log: its key name and its "File" value as stored.
struct TLogContainer {
  std::u16string Name;
  std::u16string Filename;

  bool operator==(const TLogContainer &) const = default;
};

using TLogContainers = std::vector<TLogContainer>;

// The per-record handler: Sender is the reader raising it; setting Cancel stops the read.
// ARecord is the record just added to Sender's records; a handler that adds, removes or takes
// records must copy it first.
using TOnReadEventLog =
    std::function<void(TEventLog *Sender, const TLogRecord &ARecord, bool &Cancel)>;

} // namespace quillmark
