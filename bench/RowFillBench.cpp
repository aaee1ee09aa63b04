// Grid rows filled from a million records in the four shapes of bench/million.evtlog (half of
// them with data), as the retrieval fills them, against the same cells without the rows' record
// details, in one run: the time per fill and the grid's bytes per row. QM_BENCH_ROWS changes the
// number of rows.
#include "grid/EventGridColumns.h"
#include "grid/EventRowFiller.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace quillmark;

namespace {

int rowCount() {
  const char *rows = std::getenv("QM_BENCH_ROWS");
  return rows ? std::atoi(rows) : 1000000;
}

std::u16string digits(int n) {
  const std::string text = std::to_string(n);
  return std::u16string(text.begin(), text.end());
}

TLogRecord shapedRecord(int i) {
  TLogRecord r;
  r.DateTime = 40179.0 + i * 97.0 / 86400.0;
  r.RecordNumber = static_cast<std::uint32_t>(i + 1);
  r.Computer = u"BENCH-HOST-01";
  r.Category = u"0";
  switch (i % 4) {
  case 0:
    r.EventType = etInformation;
    r.Source = u"Service Control Manager";
    r.EventID = 7036;
    r.Qualifiers = 0x4000;
    r.Username = u"S-1-5-18";
    r.Description = u"Sample Update Service " + digits(i) + u"\rrunning";
    break;
  case 1:
    r.EventType = etWarning;
    r.Source = u"Tcpip";
    r.EventID = 4201;
    r.Qualifiers = 0x8000;
    r.Description = u"00:0C:29:1A:2B:3C\r192.168.1." + digits(i % 256);
    r.BinaryData = u"00,00,04,00,02,00,54,00,00,00,00,00,69,10,00,80";
    break;
  case 2:
    r.EventType = etAuditSuccess;
    r.Source = u"Security";
    r.EventID = 4624;
    r.Description = u"user" + digits(i % 1000);
    break;
  default:
    r.EventType = etError;
    r.Source = u"Application Error";
    r.EventID = 1000;
    r.Description = u"app" + digits(i % 50) + u".exe";
    r.BinaryData = u"41,00,2C,FF";
    break;
  }
  return r;
}

const std::vector<TLogRecord> &records() {
  static const std::vector<TLogRecord> all = [] {
    std::vector<TLogRecord> out;
    const int rows = rowCount();
    out.reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i)
      out.push_back(shapedRecord(i));
    return out;
  }();
  return all;
}

// The cells and the time key alone, as rows were filled before they kept record details.
void fillCellsOnly(TEventGrid &grid, const TLogRecord &r) {
  grid.AddRow(1);
  const int row = grid.RowCount() - 1;
  grid.Cell(colStatus, row).AsInteger(static_cast<std::int32_t>(r.EventType));
  grid.Cell(colDate, row).AsDateTime(r.DateTime);
  grid.Cell(colCategory, row).AsString(r.Category);
  grid.Cell(colSource, row).AsString(r.Source);
  grid.Cell(colEvent, row).AsInteger(static_cast<std::int32_t>(r.EventID));
  grid.Cell(colUser, row).AsString(r.Username);
  grid.Cell(colMachine, row).AsString(r.Computer);
  grid.Cell(colDetails, row).AsString(r.Description);
  grid.setRowTimeKey(row, r.DateTime);
}

template <bool withDetails> void BM_FillRows(benchmark::State &state) {
  const std::vector<TLogRecord> &all = records();
  double bytesPerRow = 0;
  for (auto _ : state) {
    TEventGrid grid(eventGridColumns());
    grid.BeginUpdate();
    for (const TLogRecord &r : all) {
      if constexpr (withDetails)
        appendEventRow(grid, r);
      else
        fillCellsOnly(grid, r);
    }
    grid.EndUpdate();
    bytesPerRow = static_cast<double>(grid.memoryUsage()) / static_cast<double>(grid.RowCount());
    state.PauseTiming();
    grid.ClearRows();
    state.ResumeTiming();
  }
  state.counters["B_per_row"] = bytesPerRow;
}

} // namespace

BENCHMARK(BM_FillRows<true>)
    ->Name("BM_FillRows/with_details")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_FillRows<false>)
    ->Name("BM_FillRows/cells_only")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

BENCHMARK_MAIN();
