// Stored event records built in memory, and an event log service that hands them out.
#pragma once

#include "ByteWriter.h"
#include "platform/EventLogService.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace quillmark::testing {

// The fields encodeRecord writes into one record. computer defaults to "WKS".
struct StoredEvent {
  std::u16string source;
  std::uint32_t eventId = 0;
  std::uint16_t category = 0;
  std::vector<std::u16string> strings;
  std::vector<std::uint8_t> sid;
  std::u16string computer = u"WKS";
};

// The record in the EVENTLOGRECORD layout.
inline std::vector<std::uint8_t> encodeRecord(const StoredEvent &e, std::uint32_t number) {
  ByteWriter r;
  // A 56-byte fixed header is zeroed first, then filled in by offset. The variable parts are
  // appended after it.
  r.zeros(56);
  const auto text = [&](const std::u16string &t) {
    r.utf16(t);
    r.u16(0);
  };
  r.set32(4, 0x654C664C);
  r.set32(8, number);
  // Both time fields get the same value, so each record number is one second later than the one
  // before.
  r.set32(12, 1700000000 + number);
  r.set32(16, 1700000000 + number);
  r.set32(20, e.eventId);
  r.set16(24, 4);
  r.set16(26, static_cast<std::uint16_t>(e.strings.size()));
  r.set16(28, e.category);
  text(e.source);
  text(e.computer);
  // The SID starts on a 4-byte boundary, so its offset at 44 is taken after the padding.
  r.align(4);
  r.set32(40, static_cast<std::uint32_t>(e.sid.size()));
  r.set32(44, static_cast<std::uint32_t>(r.size()));
  r.append(e.sid);
  // The strings' offset at 36 is the size once the SID bytes are in.
  r.set32(36, static_cast<std::uint32_t>(r.size()));
  for (const auto &s : e.strings)
    text(s);
  // Offset 52 marks where the strings end. Nothing follows them, so the length field at 48 stays
  // zero.
  r.set32(52, static_cast<std::uint32_t>(r.size()));
  r.align(4);
  // The length counts the trailing 4-byte copy of itself. It is written both at the end and at
  // offset 0.
  const auto length = static_cast<std::uint32_t>(r.size() + 4);
  r.u32(length);
  r.set32(0, length);
  return r.take();
}

// One log of records, read oldest first or newest first in batches of whole records.
class RecordLogService : public EventLogService {
public:
  std::vector<std::vector<std::uint8_t>> records;
  std::vector<std::u16string> openedNames;

  void add(const StoredEvent &e) {
    // Record numbers start at 1 and follow the order of add.
    records.push_back(encodeRecord(e, static_cast<std::uint32_t>(records.size() + 1)));
  }

  EventLogHandle open(const std::u16string &, const std::u16string &logName) override {
    openedNames.push_back(logName);
    // Opening resets the position, so each open starts at the oldest or the newest record again.
    next_ = 0;
    error_ = 0;
    return 1;
  }
  EventLogHandle openBackup(const std::u16string &) override {
    // Opening a backup always fails with kErrorFileNotFound.
    error_ = kErrorFileNotFound;
    return noEventLog;
  }
  bool read(EventLogHandle, std::uint32_t flags, std::uint32_t, void *buffer,
            std::uint32_t bufferSize, std::uint32_t &bytesRead,
            std::uint32_t &bytesNeeded) override {
    bytesRead = 0;
    bytesNeeded = 0;
    // Once every record has been handed out, read returns false with kErrorHandleEof.
    if (next_ >= records.size()) {
      error_ = kErrorHandleEof;
      return false;
    }
    const bool backwards = (flags & eventlogBackwardsRead) != 0;
    auto *out = static_cast<std::uint8_t *>(buffer);
    while (next_ < records.size()) {
      // A backwards read indexes from the end, so next_ counts the records handed out in either
      // direction.
      const auto &r = records[backwards ? records.size() - 1 - next_ : next_];
      // A batch holds only whole records. Reading stops at the first record that would not fit.
      if (bytesRead + r.size() > bufferSize)
        break;
      std::memcpy(out + bytesRead, r.data(), r.size());
      bytesRead += static_cast<std::uint32_t>(r.size());
      ++next_;
    }
    error_ = 0;
    return true;
  }
  bool close(EventLogHandle) override { return true; }
  std::uint32_t lastError() const override { return error_; }

private:
  // One position is shared by forward and backward reads, and only open resets it.
  std::size_t next_ = 0;
  std::uint32_t error_ = 0;
};

} // namespace quillmark::testing
