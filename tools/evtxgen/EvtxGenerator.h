// Writes .evtx log files: events in 64 KiB chunks, binary XML through templates defined once
// per chunk and reused, CRC-32 checksums, and on request dirty headers and damaged chunks or
// records; for tests, benchmarks and the bundled sample.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillmark {

// One typed value of an event's EventData (or UserData) part.
struct EvtxGeneratedValue {
  // The EVTX value type (0x01 string ... 0x15 hex 64-bit, 0x81 string array).
  std::uint8_t type = 0x01;
  // The value's bytes as stored.
  std::vector<std::uint8_t> bytes;
};

// One event as its System part and its data.
struct EvtxGeneratedEvent {
  std::u16string provider;
  // Written as Provider/@EventSourceName when not empty.
  std::u16string eventSourceName;
  // Provider/@Guid (16 bytes as stored) when not empty, and System/Version.
  std::vector<std::uint8_t> providerGuid;
  std::uint8_t version = 0;
  std::uint16_t eventId = 0;
  // Written as EventID/@Qualifiers when set.
  bool hasQualifiers = false;
  std::uint16_t qualifiers = 0;
  std::uint8_t level = 4;
  std::uint16_t task = 0;
  std::uint64_t keywords = 0x8000000000000000ull;
  // FILETIME of System/TimeCreated/@SystemTime and of the record header.
  std::uint64_t timeCreated = 0;
  std::uint64_t written = 0;
  std::u16string computer;
  // Binary SID of Security/@UserID; none when empty.
  std::vector<std::uint8_t> sid;
  // UserData (leaf elements) instead of EventData (Data elements).
  bool userData = false;
  std::vector<EvtxGeneratedValue> values;
  // EventData/Binary when not empty.
  std::vector<std::uint8_t> binary;
  // Written this many times, each a new record, timeStep FILETIME ticks later than the last.
  std::uint32_t repeat = 1;
  std::uint64_t timeStep = 0;
};

struct EvtxLayout {
  // Checksums written as zero (a file written without them).
  bool noChecksums = false;
  // Header flag 0x1 and a chunk count (and last chunk) as of the first chunk only.
  bool dirty = false;
  // Chunk numbers (from 0) whose signature is spoiled.
  std::vector<std::uint32_t> badChunks;
  // Record identifiers whose binary XML is spoiled (an unknown token where the event starts).
  std::vector<std::uint64_t> badRecords;
  std::uint64_t firstRecordId = 1;
  // Chunks of free space after the last one written (a file grown in advance).
  std::uint32_t spareChunks = 0;
  // Chunk numbers whose header is changed under its checksum (the records stay whole).
  std::vector<std::uint32_t> badHeaderChecksums;
  // Record identifiers whose size field is spoiled, so the record is no longer whole.
  std::vector<std::uint64_t> badRecordSizes;
  // The file cut to this many bytes (0: not cut).
  std::uint64_t cutAt = 0;
  // Instead of the events, records of a hostile shape: an event template that substitutes a
  // nested template instance `substitutions` times, whose template holds a literal text of
  // `textUnits` UTF-16 units; the first record defines both templates, the others (`records`
  // in all) reuse them.
  struct NestedTemplate {
    std::uint32_t substitutions = 0;
    std::uint32_t textUnits = 0;
    std::uint32_t records = 0;
  } nestedTemplate;
};

// The whole file. Throws std::invalid_argument when one event does not fit a chunk.
std::vector<std::uint8_t> writeEvtxLog(const std::vector<EvtxGeneratedEvent> &events,
                                       const EvtxLayout &layout);

} // namespace quillmark
