// "Get Events" on a generated log of 1,000,000 records, headless, from the click to the filled
// and painted grid, against the reader alone on the same log (one read with message expansion,
// as the command asks for), in one run; and the longest gap between two passes of the event
// loop while the command runs. Usage: bench_get_events [RUNS]
#include "EvtGenerator.h"
#include "LogDescription.h"
#include "app/frmMain.h"
#include "eventlog/EventLogReader.h"
#include "platform/offline/OfflineSystem.h"
#include "platform/offline/OfflineTimeZoneService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace quillmark;
namespace fs = std::filesystem;

// A system root holding only the generated Application log.
struct BenchRoot {
  BenchRoot() {
    std::ifstream description(QM_BENCH_DESCRIPTION);
    const LogDescription d = parseLogDescription(description);
    const GeneratedLog log = writeEvtLog(d.events, d.layout);
    records = log.liveCount;
    path = fs::temp_directory_path() / ("quillmark-getevents-" + std::to_string(::getpid()));
    fs::create_directories(path / "System32" / "config");
    std::ofstream(path / "System32" / "config" / "AppEvent.Evt", std::ios::binary)
        .write(reinterpret_cast<const char *>(log.bytes.data()),
               static_cast<std::streamsize>(log.bytes.size()));
  }
  ~BenchRoot() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
  std::uint32_t records = 0;
};

double seconds(const QElapsedTimer &clock) {
  return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char *argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

  std::printf("generating the log...\n");
  const BenchRoot root;
  OfflineSystem system(root.path);
  OfflineTimeZoneService zone;
  Platform platform;
  system.install(platform);
  platform.timeZone = &zone;
  std::printf("records: %u\n", root.records);

  double readerBest = 1e9;
  double windowBest = 1e9;
  double longestGap = 0;
  int rows = 0;
  for (int run = 0; run < runs; ++run) {
    {
      // The reader alone: one read, with expansion and local times, into its records.
      TEventLog reader(false, platform);
      reader.SetSourceName(u"Application");
      reader.SetExpandMessages(true);
      reader.SetConvertTimeToLocal(true);
      QElapsedTimer clock;
      clock.start();
      reader.RefreshData(false);
      readerBest = std::min(readerBest, seconds(clock));
      if (reader.RecordCount() != root.records)
        std::fprintf(stderr, "the reader read %u records\n", reader.RecordCount());
    }
    {
      TfrmMain form(platform);
      form.show();
      QCoreApplication::processEvents();
      // A timer every 5 ms: the time between two of its ticks is the time between two passes
      // of the event loop, as far as a user would notice.
      QElapsedTimer sinceTick;
      QElapsedTimer clock;
      double gap = 0;
      QTimer ticker;
      ticker.setTimerType(Qt::PreciseTimer);
      ticker.setInterval(5);
      std::vector<std::pair<double, double>> longGaps; // (when, how long) over 20 ms
      QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double g = seconds(sinceTick);
        if (g > 0.020)
          longGaps.emplace_back(seconds(clock), g);
        gap = std::max(gap, g);
        sinceTick.restart();
      });
      clock.start();
      sinceTick.start();
      ticker.start();
      form.btnGetEvents->click();
      form.grdEvents->viewport()->repaint();
      const double took = seconds(clock);
      // The stretch from the last tick to the painted grid counts too.
      gap = std::max(gap, seconds(sinceTick));
      ticker.stop();
      for (const auto &[when, howLong] : longGaps)
        std::printf("  gap of %.1f ms ending at %.3f s\n", howLong * 1e3, when);
      windowBest = std::min(windowBest, took);
      longestGap = std::max(longestGap, gap);
      rows = form.grdEvents->model()->rowCount();
      std::printf("run %d: Get Events %.3f s, longest gap %.1f ms\n", run + 1, took, gap * 1e3);
    }
  }
  std::printf("rows listed: %d\n", rows);
  std::printf("reader alone (best of %d): %.3f s\n", runs, readerBest);
  std::printf("Get Events (best of %d): %.3f s\n", runs, windowBest);
  std::printf("ratio Get Events / reader: %.2f (goal <= 1.5)\n", windowBest / readerBest);
  std::printf("longest gap between processed events: %.1f ms (goal <= 50)\n", longestGap * 1e3);
  return rows == static_cast<int>(root.records) ? 0 : 1;
}
