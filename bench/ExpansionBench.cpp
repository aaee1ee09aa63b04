// A read of 1,000,000 records over 20 sources with message expansion against the same read
// without it, both through the offline system, in one run; prints the ratio of the two.
#include "EvtGenerator.h"
#include "eventlog/EventLogReader.h"
#include "platform/offline/OfflineSystem.h"
#include "platform/posix/OfflineTimeZoneService.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace quillmark {
namespace {

constexpr std::uint32_t RecordCount = 1000000;
constexpr std::uint32_t SourceCount = 20;

// Builds the decimal digits from the lowest up, inserting each one at the front. The do-while
// makes 0 give "0". For example, 305 goes "5", "05", "305".
std::u16string number(std::uint32_t n) {
  std::u16string text;
  do {
    text.insert(text.begin(), static_cast<char16_t>(u'0' + n % 10));
    n /= 10;
  } while (n != 0);
  return text;
}

// The root: 20 sources in the registry, two message modules, the Application log.
const std::filesystem::path &benchRoot() {
  // Built once per process, under a folder named by its process id. main calls this before the
  // benchmarks and again to remove the folder, and gets the same path both times.
  static const std::filesystem::path root = [] {
    const auto dir =
        std::filesystem::temp_directory_path() / ("quillmark-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "System32" / "config");
    for (const char *name : {"benchmain.dll", "benchcommon.dll"})
      std::filesystem::copy_file(std::filesystem::path(QM_BENCH_MODULES_DIR) / name,
                                 dir / "System32" / name,
                                 std::filesystem::copy_options::overwrite_existing);
    // Registry text for the offline system. It names the Application log's file, then gives one
    // key per source that names both modules for event messages and the first module for
    // categories.
    std::ofstream reg(dir / "System32" / "config" / "SYSTEM.reg", std::ios::binary);
    reg << "Windows Registry Editor Version 5.00\r\n\r\n"
        << "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application]\r\n"
        << "\"File\"=\"%SystemRoot%\\\\System32\\\\config\\\\AppEvent.Evt\"\r\n";
    for (std::uint32_t s = 0; s < SourceCount; ++s) {
      reg << "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\"
          << "Source" << s << "]\r\n"
          << "\"EventMessageFile\"=\"%SystemRoot%\\\\System32\\\\benchmain.dll;"
          << "%SystemRoot%\\\\System32\\\\benchcommon.dll\"\r\n"
          << "\"CategoryMessageFile\"=\"%SystemRoot%\\\\System32\\\\benchmain.dll\"\r\n";
    }
    // Closing flushes the registry text to disk before the log is generated.
    reg.close();
    std::vector<GeneratedEvent> events(RecordCount);
    for (std::uint32_t i = 0; i < RecordCount; ++i) {
      GeneratedEvent &e = events[i];
      // Records are one second apart, and each record's generated and written times are equal.
      e.timeGenerated = e.timeWritten = 1700000000u + i;
      e.source = u"Source" + number(i % SourceCount);
      e.computer = u"WKS-BENCH";
      // Every fifth record (i % 5 == 4) gets the high bit and an id from 2000 to 2009. The rest
      // get 0x40000000 with an id from 1000 to 1049. For example, i = 9 gives 0x80000000 | 2009,
      // and i = 3 gives 0x40000000 | 1003.
      e.eventId = i % 5 == 4 ? 0x80000000u | (2000u + i % 10) : 0x40000000u | (1000u + i % 50);
      e.category = static_cast<std::uint16_t>(1 + i % 10);
      e.sid = sidFromText("S-1-5-18");
      // Each record gets three inserts that vary with i, so the expanded messages differ from
      // record to record.
      e.strings = {u"item " + number(i), number(i % 997), u"detail text " + number(i % 13)};
    }
    const GeneratedLog log = writeEvtLog(events, LogLayout{});
    std::ofstream(dir / "System32" / "config" / "AppEvent.Evt", std::ios::binary)
        .write(reinterpret_cast<const char *>(log.bytes.data()),
               static_cast<std::streamsize>(log.bytes.size()));
    return dir;
  }();
  return root;
}

void readLog(benchmark::State &state) {
  // Argument 0 reads without expansion and 1 reads with it. Both use the same root and log.
  const bool expand = state.range(0) != 0;
  // The system and platform are set up outside the loop, so only the reader's construction and its
  // read are timed.
  OfflineSystem system(benchRoot());
  OfflineTimeZoneService zone;
  Platform platform;
  system.install(platform);
  platform.timeZone = &zone;
  std::size_t records = 0;
  for (auto _ : state) {
    TEventLog reader(true, platform);
    reader.SetConvertTimeToLocal(true);
    reader.SetExpandMessages(expand);
    reader.SetSourceName(u"Application");
    reader.RefreshData(true);
    records = reader.RecordCount();
    benchmark::DoNotOptimize(records);
  }
  state.counters["records"] = static_cast<double>(records);
}
// Single reads repeated, compared by their medians: the machine may be shared.
BENCHMARK(readLog)
    ->ArgName("expand")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// Keeps the time of each run to compare the two.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      // Results are keyed by name, so a later run with the same name overwrites an earlier one.
      // With aggregates only, the names carry suffixes such as "_median".
      times[run.benchmark_name()] = run.GetAdjustedRealTime();
      cpuTimes[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
    // Still prints each run to the console, as the base reporter does.
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
  std::map<std::string, double> cpuTimes;
};

} // namespace
} // namespace quillmark

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  quillmark::benchRoot();
  quillmark::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Both clocks: on a busy machine the elapsed time also holds the waits for a core.
  for (const auto &[clock, times] :
       {std::pair{"elapsed", &reporter.times}, std::pair{"CPU", &reporter.cpuTimes}}) {
    // Stays 0 when a median is missing, for example when a filter skipped one argument, and then
    // no ratio is printed.
    double without = 0;
    double with = 0;
    for (const auto &[name, time] : *times) {
      if (name.find("_median") == std::string::npos)
        continue;
      if (name.find("expand:0") != std::string::npos)
        without = time;
      if (name.find("expand:1") != std::string::npos)
        with = time;
    }
    // For example, medians of 800 ms without expansion and 1000 ms with it give a ratio of 1.25.
    if (without > 0 && with > 0)
      std::printf("read with expansion / without (%s time, medians): %.2f (goal at most 1.50)\n",
                  clock, with / without);
  }
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing at exit.
  std::filesystem::remove_all(quillmark::benchRoot(), ec);
  benchmark::Shutdown();
  return 0;
}
