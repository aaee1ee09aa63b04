// An in-memory event log service for tests: serves records like the real service, or plays a
// script of read outcomes, and records every call.
#pragma once

#include "platform/EventLogService.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace quillmark::test {

class FakeEventLogService : public EventLogService {
public:
  // One scripted read outcome. A failing step reports its bytes too, so tests can see that
  // the reader ignores them; a succeeding step may claim more bytes than the buffer holds.
  struct Step {
    bool ok = true;
    std::uint32_t error = 0;
    std::vector<std::uint8_t> bytes;
    std::uint32_t bytesNeeded = 0;
    std::uint32_t claimedBytesRead = 0; // 0: the size of bytes

    static Step deliver(std::vector<std::uint8_t> bytes, std::uint32_t claimed = 0) {
      Step s;
      s.bytes = std::move(bytes);
      s.claimedBytesRead = claimed;
      return s;
    }
    static Step fail(std::uint32_t error, std::uint32_t needed = 0,
                     std::vector<std::uint8_t> bytes = {}) {
      Step s;
      s.ok = false;
      s.error = error;
      s.bytesNeeded = needed;
      s.bytes = std::move(bytes);
      return s;
    }
  };
  struct ReadCall {
    std::uint32_t flags;
    std::uint32_t recordOffset;
    std::uint32_t bufferSize;
  };

  // Open fails with this code when not 0, giving openReason as its own reason.
  std::uint32_t openError = 0;
  std::string openReason;
  // Records served oldest first when the script is empty (the real service's behaviour).
  std::vector<std::vector<std::uint8_t>> records;
  // Outcomes played one per read before the records are served.
  std::deque<Step> script;

  int opens = 0;
  int closes = 0;
  std::u16string openedMachine;
  std::u16string openedLog;
  std::vector<ReadCall> reads;
  // The cancel flag the caller set; an open fails with 1223 while it is set.
  const std::atomic<bool> *cancelFlag = nullptr;

  void setCancelFlag(const std::atomic<bool> *flag) override { cancelFlag = flag; }
  EventLogHandle open(const std::u16string &machine, const std::u16string &logName) override {
    ++opens;
    openedMachine = machine;
    openedLog = logName;
    if (cancelFlag != nullptr && cancelFlag->load()) {
      error_ = kErrorCancelled;
      return noEventLog;
    }
    if (openError != 0) {
      error_ = openError;
      return noEventLog;
    }
    started_ = false;
    error_ = 0;
    return handle;
  }
  EventLogHandle openBackup(const std::u16string &path) override { return open(u"", path); }

  bool read(EventLogHandle log, std::uint32_t flags, std::uint32_t recordOffset, void *buffer,
            std::uint32_t bufferSize, std::uint32_t &bytesRead,
            std::uint32_t &bytesNeeded) override {
    reads.push_back({flags, recordOffset, bufferSize});
    bytesRead = 0;
    bytesNeeded = 0;
    if (log != handle) {
      error_ = kErrorInvalidHandle;
      return false;
    }
    if (!script.empty()) {
      Step step = std::move(script.front());
      script.pop_front();
      const std::size_t n = std::min<std::size_t>(step.bytes.size(), bufferSize);
      if (n > 0)
        std::memcpy(buffer, step.bytes.data(), n);
      bytesRead = step.claimedBytesRead != 0 ? step.claimedBytesRead
                                             : static_cast<std::uint32_t>(step.bytes.size());
      bytesNeeded = step.bytesNeeded;
      error_ = step.ok ? 0 : step.error;
      return step.ok;
    }
    const bool forwards = (flags & eventlogForwardsRead) != 0;
    std::size_t index;
    if (!started_)
      index = forwards ? 0 : records.size() - 1;
    else
      index = forwards ? last_ + 1 : last_ - 1;
    if (records.empty() || index >= records.size()) {
      error_ = kErrorHandleEof;
      return false;
    }
    if (records[index].size() > bufferSize) {
      bytesNeeded = static_cast<std::uint32_t>(records[index].size());
      error_ = kErrorInsufficientBuffer;
      return false;
    }
    auto *out = static_cast<std::uint8_t *>(buffer);
    while (index < records.size() && records[index].size() <= bufferSize - bytesRead) {
      std::memcpy(out + bytesRead, records[index].data(), records[index].size());
      bytesRead += static_cast<std::uint32_t>(records[index].size());
      started_ = true;
      last_ = index;
      index = forwards ? index + 1 : index - 1; // wraps past 0 to a huge index: the end
    }
    error_ = 0;
    return true;
  }

  bool close(EventLogHandle log) override {
    ++closes;
    error_ = log == handle ? 0 : kErrorInvalidHandle;
    return log == handle;
  }
  std::uint32_t lastError() const override { return error_; }
  std::string lastReason() const override { return openError != 0 ? openReason : std::string(); }

  static constexpr EventLogHandle handle = 0x51;

private:
  std::uint32_t error_ = 0;
  bool started_ = false;
  std::size_t last_ = 0;
};

} // namespace quillmark::test
