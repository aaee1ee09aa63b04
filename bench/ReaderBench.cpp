// Records read and decoded per second on a generated log of 1,000,000 records.
#include "EvtGenerator.h"
#include "LogDescription.h"
#include "eventlog/EventLogReader.h"
#include "platform/EventLogService.h"
#include "platform/offline/evt/OfflineEventLogService.h"
#include "platform/posix/OfflineTimeZoneService.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace {

using namespace quillmark;
namespace fs = std::filesystem;

// The generated log, written once into a temporary system root.
struct MillionLog {
  // Parses the log description, generates its records and writes the log as
  // System32/config/AppEvent.Evt under a fresh root, the file the root-based benchmarks below open
  // as the Application log.
  MillionLog() {
    std::ifstream description(QM_BENCH_DESCRIPTION);
    const LogDescription d = parseLogDescription(description);
    GeneratedLog log = writeEvtLog(d.events, d.layout);
    // Only live records count: every benchmark compares the reader's RecordCount against this
    // number or uses it for items per second.
    count = log.liveCount;
    // The process id keeps concurrent benchmark runs from sharing or deleting one another's root.
    root = fs::temp_directory_path() / ("quillmark-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "System32" / "config");
    std::ofstream out(root / "System32" / "config" / "AppEvent.Evt", std::ios::binary);
    out.write(reinterpret_cast<const char *>(log.bytes.data()),
              static_cast<std::streamsize>(log.bytes.size()));
    // The bytes are kept after the file is written so BM_DecodeOnly can cut them into batches
    // without touching the disk.
    bytes = std::move(log.bytes);
  }
  // The error code keeps a failed removal from throwing out of the destructor at exit.
  ~MillionLog() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root;
  std::vector<std::uint8_t> bytes;
  std::uint32_t count = 0;
};

// Built on first use and shared by all three benchmarks; each calls it before its timed loop, so
// generating the million records is never timed.
MillionLog &millionLog() {
  static MillionLog log;
  return log;
}

// Hands out batches of the log that were read once beforehand, so only decoding is measured.
class PrereadService : public EventLogService {
public:
  explicit PrereadService(std::vector<std::vector<std::uint8_t>> batches)
      : batches_(std::move(batches)) {}
  // Every open rewinds to the first batch, so each new reader in the loop gets the whole log
  // again; the handle is always 1.
  EventLogHandle open(const std::u16string &, const std::u16string &) override {
    next_ = 0;
    return 1;
  }
  EventLogHandle openBackup(const std::u16string &) override { return open(u"", u""); }
  // Flags and offset are ignored: each call hands out exactly the next batch, and after the last
  // it fails with kErrorHandleEof in lastError, which ends the reader's loop.
  bool read(EventLogHandle, std::uint32_t, std::uint32_t, void *buffer, std::uint32_t size,
            std::uint32_t &bytesRead, std::uint32_t &bytesNeeded) override {
    bytesNeeded = 0;
    bytesRead = 0;
    if (next_ >= batches_.size()) {
      error_ = kErrorHandleEof;
      return false;
    }
    const auto &batch = batches_[next_++];
    // Batches were cut with a 65536-byte buffer, so a caller buffer smaller than one ends the run
    // here rather than truncating it.
    if (batch.size() > size)
      std::abort();
    std::memcpy(buffer, batch.data(), batch.size());
    bytesRead = static_cast<std::uint32_t>(batch.size());
    error_ = 0;
    return true;
  }
  bool close(EventLogHandle) override { return true; }
  std::uint32_t lastError() const override { return error_; }

private:
  std::vector<std::vector<std::uint8_t>> batches_;
  std::size_t next_ = 0;
  std::uint32_t error_ = 0;
};

// The whole road: open the file in the system root (read and located afresh by a new service
// each time), read newest first, decode every record.
void BM_ReadAndDecodeFromFile(benchmark::State &state) {
  MillionLog &log = millionLog();
  OfflineTimeZoneService zone;
  for (auto _ : state) {
    // A new service per iteration reads and locates the file afresh, so nothing carries over from
    // the previous pass.
    OfflineEventLogService service(log.root);
    Platform platform{&service, &zone};
    auto reader = std::make_unique<TEventLog>(true, platform);
    reader->SetSourceName(u"Application");
    // Run with 1 and with 0 to show the cost of converting every record's time through the zone
    // service.
    reader->SetConvertTimeToLocal(state.range(0) != 0);
    reader->RefreshData(true);
    if (reader->RecordCount() != log.count)
      state.SkipWithError("wrong record count");
    state.PauseTiming(); // freeing a million records is not part of the read
    reader.reset();
    state.ResumeTiming();
  }
  // Items are records, so the report reads as records per second.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * log.count);
}
BENCHMARK(BM_ReadAndDecodeFromFile)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Decoding only: the batches come from memory.
void BM_DecodeOnly(benchmark::State &state) {
  MillionLog &log = millionLog();
  std::vector<std::vector<std::uint8_t>> batches;
  {
    // An empty root is enough here: the service only serves the bytes from memory to cut them into
    // batches.
    OfflineEventLogService service({});
    const EventLogHandle h = service.openBytes(log.bytes);
    std::vector<std::uint8_t> buffer(65536);
    std::uint32_t read = 0, needed = 0;
    // Read newest first, the order the reader asks for, until read fails at the end of the log.
    while (service.read(h, eventlogSequentialRead | eventlogBackwardsRead, 0, buffer.data(), 65536,
                        read, needed))
      batches.emplace_back(buffer.begin(), buffer.begin() + read);
  }
  PrereadService service(std::move(batches));
  OfflineTimeZoneService zone;
  Platform platform{&service, &zone};
  for (auto _ : state) {
    auto reader = std::make_unique<TEventLog>(true, platform);
    reader->SetSourceName(u"Application");
    reader->SetConvertTimeToLocal(true);
    reader->RefreshData(true);
    if (reader->RecordCount() != log.count)
      state.SkipWithError("wrong record count");
    state.PauseTiming();
    reader.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * log.count);
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond);

// The service alone: open (read the file, locate the records) and deliver every batch.
void BM_ServiceReadOnly(benchmark::State &state) {
  MillionLog &log = millionLog();
  std::vector<std::uint8_t> buffer(65536);
  for (auto _ : state) {
    OfflineEventLogService service(log.root);
    const EventLogHandle h = service.open(u"", u"Application");
    std::uint32_t read = 0, needed = 0, total = 0;
    while (service.read(h, eventlogSequentialRead | eventlogBackwardsRead, 0, buffer.data(), 65536,
                        read, needed))
      total += read;
    service.close(h);
    // Using the total keeps the read loop from being optimized away.
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * log.count);
}
BENCHMARK(BM_ServiceReadOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
