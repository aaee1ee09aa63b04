// Hostile inputs of the offline layer take time in proportion to their size: registry exports
// with 100,000 values in one key or 100,000 sibling keys, a message module loaded for every
// record under many names, and .evt files refused by their header however large they are.
// Each benchmark doubles its input across its runs and fits the complexity in the same run.
#include "EvtGenerator.h"
#include "platform/offline/evt/OfflineEventLogService.h"
#include "platform/offline/messages/OfflineMessageModules.h"
#include "platform/offline/registry/RegExportFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace quillmark {
namespace {

namespace fs = std::filesystem;

fs::path scratch() {
  static const fs::path dir = [] {
    const auto path =
        fs::temp_directory_path() / ("quillmark-bench-inputs-" + std::to_string(::getpid()));
    fs::create_directories(path);
    return path;
  }();
  return dir;
}

std::vector<std::uint8_t> bytesOf(const std::string &text) {
  return {text.begin(), text.end()};
}

void parseExport(benchmark::State &state, const std::vector<std::uint8_t> &bytes) {
  for (auto _ : state) {
    std::uint32_t error = 0;
    auto file = RegExportFile::parse(bytes, error);
    benchmark::DoNotOptimize(file);
  }
  state.SetComplexityN(state.range(0));
}

void BM_RegExportValuesInOneKey(benchmark::State &state) {
  std::string text = "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\SYSTEM\\Big]\n";
  for (std::int64_t i = 0; i < state.range(0); ++i)
    text += "\"Value" + std::to_string(i) + "\"=dword:00000001\n";
  parseExport(state, bytesOf(text));
}
BENCHMARK(BM_RegExportValuesInOneKey)
    ->RangeMultiplier(2)
    ->Range(12500, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_RegExportSiblingKeys(benchmark::State &state) {
  std::string text = "Windows Registry Editor Version 5.00\n";
  for (std::int64_t i = 0; i < state.range(0); ++i)
    text += "[HKEY_LOCAL_MACHINE\\SYSTEM\\Parent\\Key" + std::to_string(i) + "]\n";
  parseExport(state, bytesOf(text));
}
BENCHMARK(BM_RegExportSiblingKeys)
    ->RangeMultiplier(2)
    ->Range(12500, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A 64 MiB module (a real message table followed by padding) loaded once per record under 32
// names; the file is read once, so the time grows with the loads, not loads times size.
void BM_ModuleLoadedForEveryRecord(benchmark::State &state) {
  const fs::path root = scratch() / "root";
  const fs::path module = root / "System32" / "benchmain.dll";
  if (!fs::exists(module)) {
    fs::create_directories(module.parent_path());
    fs::copy_file(fs::path(QM_BENCH_MODULES_DIR) / "benchmain.dll", module);
    fs::resize_file(module, std::uintmax_t{64} << 20);
  }
  // 32 spellings of one path: letter case, "." and ".." steps.
  const std::u16string tails[] = {u"\\System32\\benchmain.dll", u"\\SYSTEM32\\BENCHMAIN.DLL",
                                  u"\\system32\\..\\System32\\benchmain.dll",
                                  u"\\System32\\.\\BenchMain.Dll"};
  std::vector<std::u16string> names;
  for (int dots = 0; dots < 8; ++dots)
    for (const std::u16string &tail : tails) {
      std::u16string name = u"C:\\WINDOWS";
      for (int i = 0; i < dots; ++i)
        name += u"\\.";
      names.push_back(name + tail);
    }
  std::size_t read = 0;
  for (auto _ : state) {
    OfflineMessageModules modules(WindowsPathMapper(root), 0x0409);
    for (std::int64_t record = 0; record < state.range(0); ++record) {
      std::uint32_t error = 0;
      const ModuleHandle handle =
          modules.loadAsDataFile(names[static_cast<std::size_t>(record) % names.size()], error);
      if (handle == kNoModule) {
        state.SkipWithError("module not loaded");
        return;
      }
      modules.freeLibrary(handle);
    }
    read = modules.filesRead();
  }
  state.counters["files_read"] = static_cast<double>(read);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ModuleLoadedForEveryRecord)
    ->RangeMultiplier(2)
    ->Range(100, 800)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A sparse file of 1 to 8 GiB with a header that is not a log's: refused without being read.
void BM_EvtRefusedByItsHeader(benchmark::State &state) {
  const fs::path file = scratch() / "huge.evt";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << std::string(0x30, 'x');
  }
  fs::resize_file(file, static_cast<std::uintmax_t>(state.range(0)) << 30);
  OfflineEventLogService service(scratch());
  const std::string path = file.string();
  const std::u16string name(path.begin(), path.end());
  for (auto _ : state)
    benchmark::DoNotOptimize(service.openBackup(name));
  fs::remove(file);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EvtRefusedByItsHeader)->RangeMultiplier(2)->Range(1, 8)->Complexity(benchmark::o1);

// Opening a log of n records: linear in its size.
void BM_EvtOpened(benchmark::State &state) {
  std::vector<GeneratedEvent> events(static_cast<std::size_t>(state.range(0)));
  for (std::size_t i = 0; i < events.size(); ++i) {
    events[i].timeGenerated = events[i].timeWritten = 1700000000 + static_cast<std::uint32_t>(i);
    events[i].source = u"Bench";
    events[i].computer = u"HOST";
    events[i].strings = {u"insert"};
  }
  const fs::path file = scratch() / "log.evt";
  {
    const auto log = writeEvtLog(events, {});
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(log.bytes.data()),
              static_cast<std::streamsize>(log.bytes.size()));
  }
  const std::string path = file.string();
  const std::u16string name(path.begin(), path.end());
  for (auto _ : state) {
    OfflineEventLogService service(scratch()); // nothing kept from the run before
    const EventLogHandle log = service.openBackup(name);
    if (log == noEventLog) {
      state.SkipWithError("log not opened");
      return;
    }
    service.close(log);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EvtOpened)
    ->RangeMultiplier(2)
    ->Range(25000, 200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
} // namespace quillmark

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(quillmark::scratch(), ec);
  return 0;
}
