// Throughput of the event list writer and reader on a grid of a million realistic event rows.
// QM_BENCH_QMK_FILE names the file the writer leaves behind (for comparisons with other readers);
// QM_BENCH_ROWS changes the number of rows.
#include "grid/EventGrid.h"
#include "grid/EventGridColumns.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace quillmark;

namespace {

// Each char becomes one char16_t with the same code value. The texts built here are plain ASCII,
// so they keep their letters.
std::u16string widen(const std::string &text) {
  return std::u16string(text.begin(), text.end());
}

// Uses the row count from QM_BENCH_ROWS when it is set, else a million. A value atoi cannot read
// gives 0, and the grid is then built with no rows.
int rowCount() {
  const char *rows = std::getenv("QM_BENCH_ROWS");
  return rows ? std::atoi(rows) : 1000000;
}

// The process id in the default name keeps benchmark processes running at the same time from
// writing one temporary file. A path given in QM_BENCH_QMK_FILE is used as it stands.
std::string filePath() {
  if (const char *path = std::getenv("QM_BENCH_QMK_FILE"))
    return path;
  return (std::filesystem::temp_directory_path() /
          ("qm-bench-" + std::to_string(getpid()) + ".qmk"))
      .string();
}

// A deterministic stream of numbers for picking texts.
struct Picker {
  // A fixed starting state, so every run draws the same sequence and builds the same grid.
  std::uint64_t state = 0x2545F4914F6CDD1Dull;
  // One xorshift step of three shift-and-xor operations on the 64-bit state. The result is bits 16
  // to 47 of the new state.
  std::uint32_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::uint32_t>(state >> 16);
  }
  // N comes from the parameter's array type, so this accepts only real arrays, not pointers. The
  // modulo keeps the index inside the array.
  template <typename T, std::size_t N> const T &pick(const T (&items)[N]) {
    return items[next() % N];
  }
};

// Event rows as a busy application log holds them: a few dozen sources and message templates,
// inserts that vary per event, one to three lines of message text, commas and quotes here and
// there. The file averages a little over 500 bytes per row.
const TEventGrid &benchGrid() {
  // Built once on the first call and shared by both benchmarks. It is never freed, so the
  // reference stays good until the process ends.
  static TEventGrid *grid = [] {
    auto *made = new TEventGrid(eventGridColumns());
    const char *sources[] = {"Service Control Manager",
                             "Application Error",
                             "Application Hang",
                             "Disk",
                             "EventLog",
                             "Print Spooler",
                             "DHCP Client",
                             "Time Service",
                             "User Profile Service",
                             "Volume Shadow Copy",
                             "Search",
                             "Backup",
                             "Security Center",
                             "Font Cache",
                             "Setup",
                             "Update Agent",
                             "Network Location",
                             "Task Scheduler",
                             "Power Manager",
                             "Sample"};
    // Repeated entries weight the draw: "None" comes up three times in nine.
    const char *categories[] = {"None",  "None", "None",  "(1)",    "(2)",
                                "(101)", "Disk", "Logon", "Devices"};
    const char *users[] = {"N/A", "S-1-5-18", "S-1-5-19", "S-1-5-20",
                           "S-1-5-21-3623811015-3361044348-30300820-1013"};
    const char *computers[] = {"HOST01", "HOST01", "HOST01", "BUILD-SERVER-7"};
    const char *services[] = {"Background Transfer", "Print Spooler",       "Windows Search",
                              "Remote Registry",     "Software Protection", "Update Agent",
                              "Diagnostic Policy",   "Network List"};
    const char *states[] = {"running", "stopped", "paused"};
    Picker picker;
    const int rows = rowCount();
    made->BeginUpdate();
    // All rows are added before the loop, so each SetCells and setCellInteger below writes to a
    // row r that already exists.
    made->AddRow(rows);
    char buffer[1024];
    for (int r = 0; r < rows; ++r) {
      const int type = static_cast<int>(picker.next() % 10);
      // Draws 0 to 5 give 2, 6 to 8 give 1 and 9 gives 0, so about 60, 30 and 10 percent of rows
      // get each value.
      made->setCellInteger(colStatus, r, type < 6 ? 2 : type < 9 ? 1 : 0);
      // Days stop at 28 so that every month accepts the day drawn.
      const int day = 1 + static_cast<int>(picker.next() % 28);
      const int month = 1 + static_cast<int>(picker.next() % 12);
      // Fills "day/month/2020 hh:mm:ss". For example, day 7, month 3 and draws of 5, 4 and 9 give
      // "07/03/2020 05:04:09".
      std::snprintf(buffer, sizeof buffer, "%02d/%02d/2020 %02u:%02u:%02u", day, month,
                    picker.next() % 24, picker.next() % 60, picker.next() % 60);
      made->SetCells(colDate, r, widen(buffer));
      made->SetCells(colCategory, r, widen(picker.pick(categories)));
      made->SetCells(colSource, r, widen(picker.pick(sources)));
      made->setCellInteger(colEvent, r, static_cast<std::int32_t>(1000 + picker.next() % 9000));
      made->SetCells(colUser, r, widen(picker.pick(users)));
      made->SetCells(colMachine, r, widen(picker.pick(computers)));
      // Chooses one of four message templates with equal chances, reusing the same buffer for the
      // details text.
      switch (picker.next() % 4) {
      case 0:
        std::snprintf(buffer, sizeof buffer, "The %s service entered the %s state.",
                      picker.pick(services), picker.pick(states));
        break;
      case 1:
        // The \r\n pairs make this a three-line message.
        std::snprintf(buffer, sizeof buffer,
                      "Faulting application name: app%u.exe, version: 10.0.%u.%u, time stamp: "
                      "0x%08x\r\nFaulting module name: module%u.dll, version: 6.1.%u.%u, "
                      "exception code: 0xc0000005\r\nFault offset: 0x%08x, process id: 0x%x",
                      picker.next() % 50, picker.next() % 20000, picker.next() % 999, picker.next(),
                      picker.next() % 80, picker.next() % 9000, picker.next() % 999, picker.next(),
                      picker.next() % 65536);
        break;
      case 2:
        // The escaped quotes put double quotes into the text next to its commas, so the writer has
        // to handle both.
        std::snprintf(buffer, sizeof buffer,
                      "The description for Event ID %u from source \"%s\" cannot be found. "
                      "Either the component that raises this event is not installed on your local "
                      "computer or the installation is corrupted.\r\n\r\nThe following "
                      "information was included with the event: job%u, %u bytes",
                      1000 + picker.next() % 9000, picker.pick(sources), picker.next() % 5000,
                      picker.next() % 100000);
        break;
      default:
        std::snprintf(buffer, sizeof buffer,
                      "Backup of volume C: finished; %u files, %u MB copied in %u seconds. Next "
                      "backup is scheduled for %02u:%02u.",
                      picker.next() % 200000, picker.next() % 90000, picker.next() % 4000,
                      picker.next() % 24, picker.next() % 60);
        break;
      }
      made->SetCells(colDetails, r, widen(buffer));
    }
    made->EndUpdate();
    return made;
  }();
  return *grid;
}

void BM_SaveToTextFile(benchmark::State &state) {
  const TEventGrid &grid = benchGrid();
  const std::string path = filePath();
  const std::u16string name = widen(path);
  // Each iteration rewrites the whole file at the same path, so the size read after the loop is
  // the size of one write.
  for (auto _ : state)
    grid.SaveToTextFile(name, u',', u'|', ekUnicode);
  // Bytes processed is one file's size times the iterations. For example, a 520 MB file over 3
  // iterations counts 1560 MB.
  const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
  state.SetBytesProcessed(bytes * state.iterations());
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["rows"] = grid.RowCount();
}

void BM_LoadFromTextFile(benchmark::State &state) {
  const std::string path = filePath();
  // Normally loads the file the save benchmark left behind. When this benchmark runs alone, it
  // writes the file first, outside the timed loop.
  if (!std::filesystem::exists(path))
    benchGrid().SaveToTextFile(widen(path), u',', u'|', ekUnicode);
  const std::u16string name = widen(path);
  // One grid is reused, so each load replaces the rows of the one before. The counters therefore
  // describe the last load.
  TEventGrid grid(eventGridColumns());
  for (auto _ : state)
    grid.LoadFromTextFile(name, u',', u'|', 0);
  const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
  state.SetBytesProcessed(bytes * state.iterations());
  state.counters["rows"] = grid.RowCount();
  state.counters["grid_MB"] = static_cast<double>(grid.memoryUsage()) / 1e6;
  state.counters["grid_bytes_per_row"] =
      grid.RowCount() ? static_cast<double>(grid.memoryUsage()) / grid.RowCount() : 0.0;
  // The file stays when QM_BENCH_QMK_FILE names it, for comparisons with other readers. The
  // default temporary file is removed.
  if (!std::getenv("QM_BENCH_QMK_FILE"))
    std::filesystem::remove(path);
}

} // namespace

// Each benchmark runs three iterations. UseRealTime reports elapsed time, which includes waits on
// file I/O and not only processor time.
BENCHMARK(BM_SaveToTextFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LoadFromTextFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();
