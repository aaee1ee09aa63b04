// Stored event records built in memory, and an event log service that hands them out.
#pragma once

#include "platform/EventLogService.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace quillmark::testing {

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
  std::vector<std::uint8_t> r(56, 0);
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i)
      r[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  const auto put16 = [&](std::size_t at, std::uint16_t v) {
    r[at] = static_cast<std::uint8_t>(v);
    r[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  const auto text = [&](const std::u16string &t) {
    for (const char16_t c : t) {
      r.push_back(static_cast<std::uint8_t>(c));
      r.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    r.push_back(0);
    r.push_back(0);
  };
  put32(4, 0x654C664C);
  put32(8, number);
  put32(12, 1700000000 + number);
  put32(16, 1700000000 + number);
  put32(20, e.eventId);
  put16(24, 4);
  put16(26, static_cast<std::uint16_t>(e.strings.size()));
  put16(28, e.category);
  text(e.source);
  text(e.computer);
  while (r.size() % 4 != 0)
    r.push_back(0);
  put32(40, static_cast<std::uint32_t>(e.sid.size()));
  put32(44, static_cast<std::uint32_t>(r.size()));
  r.insert(r.end(), e.sid.begin(), e.sid.end());
  put32(36, static_cast<std::uint32_t>(r.size()));
  for (const auto &s : e.strings)
    text(s);
  put32(52, static_cast<std::uint32_t>(r.size()));
  while (r.size() % 4 != 0)
    r.push_back(0);
  r.resize(r.size() + 4);
  put32(0, static_cast<std::uint32_t>(r.size()));
  put32(r.size() - 4, static_cast<std::uint32_t>(r.size()));
  return r;
}

// One log of records, read oldest first or newest first in batches of whole records.
class RecordLogService : public EventLogService {
public:
  std::vector<std::vector<std::uint8_t>> records;
  std::vector<std::u16string> openedNames;

  void add(const StoredEvent &e) {
    records.push_back(encodeRecord(e, static_cast<std::uint32_t>(records.size() + 1)));
  }

  EventLogHandle open(const std::u16string &, const std::u16string &logName) override {
    openedNames.push_back(logName);
    next_ = 0;
    error_ = 0;
    return 1;
  }
  EventLogHandle openBackup(const std::u16string &) override {
    error_ = kErrorFileNotFound;
    return noEventLog;
  }
  bool read(EventLogHandle, std::uint32_t flags, std::uint32_t, void *buffer,
            std::uint32_t bufferSize, std::uint32_t &bytesRead,
            std::uint32_t &bytesNeeded) override {
    bytesRead = 0;
    bytesNeeded = 0;
    if (next_ >= records.size()) {
      error_ = kErrorHandleEof;
      return false;
    }
    const bool backwards = (flags & eventlogBackwardsRead) != 0;
    auto *out = static_cast<std::uint8_t *>(buffer);
    while (next_ < records.size()) {
      const auto &r = records[backwards ? records.size() - 1 - next_ : next_];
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
  std::size_t next_ = 0;
  std::uint32_t error_ = 0;
};

} // namespace quillmark::testing
