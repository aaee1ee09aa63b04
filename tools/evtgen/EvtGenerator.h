// Writes classic .evt log files: clean, dirty (stale header) and wrapped (split record, stale
// slack), for tests, benchmarks and the bundled sample.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// One event as it is stored.
struct GeneratedEvent {
  std::uint32_t timeGenerated = 0;
  std::uint32_t timeWritten = 0;
  std::uint32_t eventId = 0;
  std::uint16_t eventType = 4;
  std::uint16_t category = 0;
  std::uint16_t reservedFlags = 0;
  std::uint32_t closingRecordNumber = 0;
  std::u16string source;
  std::u16string computer;
  std::vector<std::uint8_t> sid;
  std::vector<std::u16string> strings;
  std::vector<std::uint8_t> data;
};

// How the log file is laid out.
struct LogLayout {
  // Size of the file; 0 makes it just large enough for every record. A size too small for
  // every record makes the log wrap, dropping its oldest records.
  std::uint32_t fileSize = 0;
  // A log that was not closed cleanly: flag 0x1 and a stale header (positions and numbers
  // as of an empty log); only the end-of-file record is right.
  bool dirty = false;
  std::uint32_t firstRecordNumber = 1;
  std::uint32_t retention = 0;
  // When a wrapped log needs room, the oldest records are dropped until at least this many
  // bytes are free (0: just enough). Larger values leave stale records in the slack.
  std::uint32_t evictionChunk = 0;
};

struct GeneratedLog {
  std::vector<std::uint8_t> bytes;
  std::uint32_t firstLiveNumber = 0;
  std::uint32_t liveCount = 0;
  // Whole records left in the slack between the end-of-file record and the oldest record.
  std::uint32_t staleRecords = 0;
  bool wrapped = false;
  // A live record runs across the end of the file.
  bool splitRecord = false;
};

// The stored record: fixed part, source, computer, SID (on a 4-byte boundary), strings, data,
// padding to 4 bytes and the trailing copy of Length.
std::vector<std::uint8_t> encodeEventRecord(const GeneratedEvent &event,
                                            std::uint32_t recordNumber);

// Throws std::invalid_argument when a record cannot fit the file at all.
GeneratedLog writeEvtLog(const std::vector<GeneratedEvent> &events, const LogLayout &layout);

// The bytes of a SID written as text ("S-1-5-21-..."); throws std::invalid_argument.
std::vector<std::uint8_t> sidFromText(std::string_view text);

} // namespace quillmark
