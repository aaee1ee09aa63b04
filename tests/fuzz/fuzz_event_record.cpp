// Fuzzes record decoding: the input is what one read delivers, decoded by the reader.
#include "eventlog/EventLogReader.h"
#include "platform/EventLogService.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstring>

namespace {

// Delivers the input as one batch, as much as fits the buffer, then the end of the log.
class OneBatchService : public quillmark::EventLogService {
public:
  // Only the pointer and size are kept, so the input bytes must outlive the service.
  OneBatchService(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
  quillmark::EventLogHandle open(const std::u16string &, const std::u16string &) override {
    return 1;
  }
  quillmark::EventLogHandle openBackup(const std::u16string &) override { return 1; }
  // The first call copies what fits and reports success, even with zero bytes; every later call
  // fails with kErrorHandleEof, so the reader sees the end of the log after one batch.
  bool read(quillmark::EventLogHandle, std::uint32_t, std::uint32_t, void *buffer,
            std::uint32_t bufferSize, std::uint32_t &bytesRead,
            std::uint32_t &bytesNeeded) override {
    // bytesNeeded stays 0 on every call, so the reader is never asked to retry with a larger
    // buffer.
    bytesNeeded = 0;
    bytesRead = 0;
    if (done_) {
      error_ = quillmark::kErrorHandleEof;
      return false;
    }
    done_ = true;
    // Input longer than the buffer is cut here, and the rest is never delivered.
    bytesRead = static_cast<std::uint32_t>(std::min<std::size_t>(size_, bufferSize));
    if (bytesRead > 0)
      std::memcpy(buffer, data_, bytesRead);
    error_ = 0;
    return true;
  }
  bool close(quillmark::EventLogHandle) override { return true; }
  std::uint32_t lastError() const override { return error_; }

private:
  const std::uint8_t *data_;
  std::size_t size_;
  bool done_ = false;
  std::uint32_t error_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace quillmark;
  OneBatchService service(data, size);
  // The default platform with only its event log service swapped, so every read the reader makes
  // returns the fuzz bytes.
  Platform platform = defaultPlatform();
  platform.eventLog = &service;
  TEventLog reader(true, platform);
  reader.SetSourceName(u"Application");
  reader.SetConvertTimeToLocal(true);
  reader.SetExpandMessages(true);
  // The low bit of the first byte turns on a source filter, so the same bytes are also decoded
  // with filtering.
  if (size > 0 && (data[0] & 1) != 0)
    reader.SetSourceFilter(u"A,B,Wrap 1");
  reader.RefreshData(true);
  // Fetches every record the refresh kept.
  for (std::uint32_t i = 0; i < reader.RecordCount(); ++i)
    (void)reader.GetRecord(static_cast<std::int32_t>(i));
  return 0;
}
