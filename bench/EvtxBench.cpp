// .evtx decoding speed: loading a generated 1,000,000-record file (its records framed) and
// reading every classic record out (each chunk's records decoded once, when first read).
#include "EvtxDescription.h"
#include "platform/offline/evtx/EvtxLogImage.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <span>

namespace {

const std::vector<std::uint8_t> &millionFile() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::ifstream in(QM_BENCH_EVTX_DESCRIPTION);
    const quillmark::EvtxDescription d = quillmark::parseEvtxDescription(in);
    return quillmark::writeEvtxLog(d.events, d.layout);
  }();
  return bytes;
}

void BM_EvtxLoad(benchmark::State &state) {
  const auto &bytes = millionFile();
  std::size_t records = 0;
  for (auto _ : state) {
    // The copy of the file the image takes over is not part of the decoding.
    state.PauseTiming();
    std::vector<std::uint8_t> copy = bytes;
    quillmark::EvtxLogImage image;
    state.ResumeTiming();
    image.load(std::move(copy));
    records = image.recordCount();
    benchmark::DoNotOptimize(records);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(records));
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_EvtxLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EvtxCopyAll(benchmark::State &state) {
  quillmark::EvtxLogImage image;
  image.load(millionFile());
  std::vector<std::uint8_t> record(1 << 16);
  for (auto _ : state) {
    // A new reader each time: the records are decoded as they are read.
    quillmark::EvtxLogImage::Cursor cursor = image.memoryCursor();
    std::span<const std::uint8_t> got;
    for (std::size_t i = 0; i < image.recordCount(); ++i) {
      image.fetch(i, true, cursor, got);
      std::memcpy(record.data(), got.data(), got.size());
      benchmark::DoNotOptimize(record.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(image.recordCount()));
}
BENCHMARK(BM_EvtxCopyAll)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
