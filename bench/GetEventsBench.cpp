// "Get Events" on generated logs, a classic .evt and an .evtx one, headless, from the click to
// the filled and painted grid, against the reader alone on the same log (one read with message
// expansion, as the command asks for), in one run; the time from the click to the first painted
// rows; the longest gap between two passes of the event loop while the command runs; the
// process's peak memory during the command against the log's size; and the peak of loading an
// event list file of the same rows. Usage: bench_get_events [RUNS] [DESCRIPTION...] (default: 3
// runs of each 1,000,000-record log, bench/million.evtlog and bench/million.evtxlog; a
// description ending in .evtxlog makes an .evtx log; bench/large.evtlog holds 200,000 large
// records).
#include "EvtGenerator.h"
#include "EvtxDescription.h"
#include "LogDescription.h"
#include "app/AllocatorTuning.h"
#include "app/window/frmMain.h"
#include "eventlog/EventLogReader.h"
#include "platform/offline/OfflineSystem.h"
#include "platform/offline/evtx/EvtxLogImage.h"
#include "platform/posix/OfflineTimeZoneService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace quillmark;
namespace fs = std::filesystem;

// A system root holding only the generated Application log: a classic log in its default file,
// or an .evtx log in the channel folder, as the description's extension says.
struct BenchRoot {
  explicit BenchRoot(const std::string &descriptionPath) {
    std::ifstream description(descriptionPath);
    if (!description)
      throw std::runtime_error("cannot read " + descriptionPath);
    path = fs::temp_directory_path() / ("quillmark-getevents-" + std::to_string(::getpid()));
    fs::remove_all(path);
    std::vector<std::uint8_t> logBytes;
    fs::path file;
    if (fs::path(descriptionPath).extension() == ".evtxlog") {
      const EvtxDescription d = parseEvtxDescription(description);
      logBytes = writeEvtxLog(d.events, d.layout);
      // The records a reader finds, damaged ones left out, as the image counts them.
      EvtxLogImage image;
      image.load(logBytes);
      records = static_cast<std::uint32_t>(image.recordCount());
      file = path / "System32" / "winevt" / "Logs" / "Application.evtx";
      kind = ".evtx";
    } else {
      const LogDescription d = parseLogDescription(description);
      GeneratedLog log = writeEvtLog(d.events, d.layout);
      records = log.liveCount;
      logBytes = std::move(log.bytes);
      file = path / "System32" / "config" / "AppEvent.Evt";
      kind = ".evt";
    }
    bytes = logBytes.size();
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char *>(logBytes.data()),
               static_cast<std::streamsize>(logBytes.size()));
  }
  ~BenchRoot() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
  const char *kind = "";
  std::uint32_t records = 0;
  std::size_t bytes = 0;
};

// The process's resident memory now and at its peak since the last resetPeakMemory(), in bytes
// (Linux; 0 elsewhere).
std::size_t statusBytes(const char *field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, length, field) == 0)
      return static_cast<std::size_t>(std::atoll(line.c_str() + length)) * 1024;
  return 0;
}
std::size_t residentBytes() {
  return statusBytes("VmRSS:");
}
std::size_t peakBytes() {
  return statusBytes("VmHWM:");
}
// Gives freed memory back and starts a new peak at the present size.
void resetPeakMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
  std::ofstream("/proc/self/clear_refs") << "5";
}

// The time from the clock's start to the first paint of the grid with rows in it.
class FirstRowsWatch : public QObject {
public:
  FirstRowsWatch(QWidget *viewport, const QAbstractItemModel &model, const QElapsedTimer &clock)
      : viewport_(viewport), model_(model), clock_(clock) {
    viewport_->installEventFilter(this);
  }
  ~FirstRowsWatch() override { viewport_->removeEventFilter(this); }
  double seconds() const { return seconds_; }

protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (seconds_ < 0 && event->type() == QEvent::Paint && model_.rowCount() > 0)
      seconds_ = static_cast<double>(clock_.nsecsElapsed()) / 1e9;
    return false;
  }

private:
  QWidget *viewport_;
  const QAbstractItemModel &model_;
  const QElapsedTimer &clock_;
  double seconds_ = -1;
};

double mib(std::size_t bytes) {
  return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// CPU time the calling thread has used, in seconds.
double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// CPU time all threads of the process have used, in seconds.
double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Time the calling thread has waited for a processor while ready to run, in seconds (Linux
// scheduler statistics; 0 where they are not kept).
double threadRunQueueSeconds() {
  std::ifstream stat("/proc/thread-self/schedstat");
  unsigned long long running = 0, waiting = 0;
  stat >> running >> waiting;
  return static_cast<double>(waiting) / 1e9;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Presses Get Events and serves the window until the command has ended.
void getEvents(TfrmMain &form) {
  QEventLoop untilEnded;
  QObject::connect(&form, &TfrmMain::retrievalFinished, &untilEnded, &QEventLoop::quit);
  form.btnGetEvents->click();
  if (form.isRetrieving())
    untilEnded.exec();
}

double seconds(const QElapsedTimer &clock) {
  return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

// The headline figures of one log, for the table at the end.
struct Figures {
  std::string description;
  const char *kind = "";
  std::uint32_t records = 0;
  double ratio = 0, ratioOfMedians = 0, firstRows = 0, longestGap = 0;
  bool complete = false;
};

Figures benchLog(const std::string &descriptionPath, int runs) {
  std::printf("generating the log of %s...\n", descriptionPath.c_str());
  const BenchRoot root(descriptionPath);
  OfflineSystem system(root.path);
  OfflineTimeZoneService zone;
  Platform platform;
  system.install(platform);
  platform.timeZone = &zone;
  std::printf("%s log, records: %u, log bytes: %zu (%.1f MiB)\n", root.kind, root.records,
              root.bytes, mib(root.bytes));

  // Memory first, in a window that has not listed anything before: the process's peak during
  // one Get Events, against the log's size.
  std::size_t freshPeak = 0, freshBefore = 0;
  const fs::path list = root.path / "rows.qmk";
  {
    TfrmMain form(platform);
    form.show();
    QCoreApplication::processEvents();
    resetPeakMemory();
    freshBefore = residentBytes();
    getEvents(form);
    freshPeak = peakBytes();
    std::printf("Get Events in a fresh window: peak memory %.0f MiB, %.2f x the log "
                "(%.0f MiB before the click), %d rows\n",
                mib(freshPeak), static_cast<double>(freshPeak) / static_cast<double>(root.bytes),
                mib(freshBefore), form.grdEvents->model()->rowCount());
    // The rows saved as an event list file, to be loaded into a fresh window below.
    form.grdEvents->grid().SaveToTextFile(list.u16string(), u',', u'|', ekUnicode);
    // The filter box's Enter on the listed rows, and its clear button.
    for (const char *filter : {"type:error", "text:zzzz", "id:1000-2000 after:2020-01-01", ""}) {
      form.edtFilter->setText(QString::fromLatin1(filter));
      QElapsedTimer clock;
      clock.start();
      form.applyViewFilter();
      const double took = seconds(clock);
      std::printf("filter \"%s\" over the listed rows: %.3f s, %d of %d shown\n", filter, took,
                  form.grdEvents->model()->rowCount(), form.grdEvents->grid().RowCount());
    }
  }
  {
    const std::size_t listBytes = fs::file_size(list);
    TfrmMain form(platform);
    form.show();
    QCoreApplication::processEvents();
    resetPeakMemory();
    const std::size_t before = residentBytes();
    QElapsedTimer clock;
    clock.start();
    form.grdEvents->grid().LoadFromTextFile(list.u16string(), u',', u'|', 0);
    const double took = seconds(clock);
    const std::size_t peak = peakBytes();
    // The platform keeps the log's image (the service's copy of the file) after the read, so
    // what the load itself holds is its peak above the state before it; the ratios count that
    // on top of a fresh window's size, as a program that only loads would peak.
    std::printf("Load of an event list of the same rows (%.0f MiB) in a fresh window: %.3f s, "
                "%d rows, peak memory %.0f MiB, of which %.0f MiB above the state before the load "
                "(%.0f MiB, the log's image included): %.2f x the list, %.2f x the log "
                "(goal <= 1.5)\n",
                mib(listBytes), took, form.grdEvents->grid().RowCount(), mib(peak),
                mib(peak - before), mib(before),
                static_cast<double>(peak - before + freshBefore) / static_cast<double>(listBytes),
                static_cast<double>(peak - before + freshBefore) / static_cast<double>(root.bytes));
    fs::remove(list);
  }

  double readerBest = 1e9;
  double readerCpuBest = 1e9;
  double threadReaderBest = 1e9;
  double windowBest = 1e9;
  double longestGap = 0;
  std::vector<double> readerTimes, windowTimes, againTimes, firstRowTimes;
  std::size_t peakBest = 0, peakWorst = 0;
  int rows = 0;
  for (int run = 0; run < runs; ++run) {
    // The reader alone: one read, with expansion and local times, into its records; on this
    // thread, and on a thread of its own as the window reads (its memory then comes from
    // another arena of the allocator, which costs more).
    for (const bool ownThread : {false, true}) {
      double took = 0, cpu = 0, allCpu = 0;
      std::uint32_t count = 0;
      const auto readOnce = [&] {
        TEventLog reader(false, platform);
        reader.SetSourceName(u"Application");
        reader.SetExpandMessages(true);
        reader.SetConvertTimeToLocal(true);
        QElapsedTimer clock;
        const double cpuBefore = threadCpuSeconds();
        const double processBefore = processCpuSeconds();
        clock.start();
        reader.RefreshData(false);
        took = seconds(clock);
        cpu = threadCpuSeconds() - cpuBefore;
        // The .evtx reader decodes chunks ahead on a thread of its own as well.
        allCpu = processCpuSeconds() - processBefore;
        count = reader.RecordCount();
      };
      if (ownThread)
        std::thread(readOnce).join();
      else
        readOnce();
      double &best = ownThread ? threadReaderBest : readerBest;
      best = std::min(best, took);
      if (!ownThread)
        readerTimes.push_back(took);
      readerCpuBest = ownThread ? readerCpuBest : std::min(readerCpuBest, cpu);
      std::printf("run %d: reader alone%s %.3f s (working %.3f s, of which its thread %.3f s)\n",
                  run + 1, ownThread ? " on a thread of its own" : "", took, allCpu, cpu);
      if (count != root.records)
        std::fprintf(stderr, "the reader read %u records\n", count);
    }
    {
      TfrmMain form(platform);
      form.show();
      QCoreApplication::processEvents();
      // Twice on one window: the second press also replaces the rows the first one listed.
      for (const char *what : {"Get Events", "Get Events again"}) {
        // A timer every 5 ms: the time between two of its ticks is the time between two
        // passes of the event loop, as far as a user would notice.
        QElapsedTimer sinceTick;
        QElapsedTimer clock;
        double gap = 0;
        // Gaps over 25 ms: when they ended, how long they were, how much of them this thread
        // spent working and how much waiting for a processor (the rest it was blocked or
        // asleep).
        struct LongGap {
          double when, wall, cpu, queued;
        };
        std::vector<LongGap> longGaps;
        double cpuAtTick = threadCpuSeconds();
        double queuedAtTick = threadRunQueueSeconds();
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
          const double g = seconds(sinceTick);
          const double cpu = threadCpuSeconds();
          const double queued = threadRunQueueSeconds();
          if (g > 0.025)
            longGaps.push_back({seconds(clock), g, cpu - cpuAtTick, queued - queuedAtTick});
          gap = std::max(gap, g);
          sinceTick.restart();
          cpuAtTick = cpu;
          queuedAtTick = queued;
        });
        resetPeakMemory();
        const std::size_t before = residentBytes();
        const FirstRowsWatch firstRows(form.grdEvents->viewport(), *form.grdEvents->model(), clock);
        cpuAtTick = threadCpuSeconds(); // the clearing of memory above does not count
        queuedAtTick = threadRunQueueSeconds();
        clock.start();
        sinceTick.start();
        ticker.start();
        const double cpuBefore = threadCpuSeconds();
        const double processBefore = processCpuSeconds();
        getEvents(form);
        const double windowCpu = threadCpuSeconds() - cpuBefore;
        const double allCpu = processCpuSeconds() - processBefore;
        form.grdEvents->viewport()->repaint();
        if (seconds(sinceTick) > 0.025)
          longGaps.push_back({seconds(clock), seconds(sinceTick), threadCpuSeconds() - cpuAtTick,
                              threadRunQueueSeconds() - queuedAtTick});
        const double took = seconds(clock);
        // The stretch from the last tick to the painted grid counts too.
        gap = std::max(gap, seconds(sinceTick));
        ticker.stop();
        windowBest = std::min(windowBest, took);
        (std::strcmp(what, "Get Events") == 0 ? windowTimes : againTimes).push_back(took);
        longestGap = std::max(longestGap, gap);
        rows = form.grdEvents->model()->rowCount();
        const std::size_t peak = peakBytes();
        peakBest = peakBest == 0 ? peak : std::min(peakBest, peak);
        peakWorst = std::max(peakWorst, peak);
        if (firstRows.seconds() >= 0)
          firstRowTimes.push_back(firstRows.seconds());
        std::printf("run %d: %s %.3f s (working %.3f s, of which the window's thread %.3f s), "
                    "longest gap %.1f ms, first rows painted after %.1f ms, peak memory "
                    "%.0f MiB (%.2f x the log; %.0f MiB before the click)\n",
                    run + 1, what, took, allCpu, windowCpu, gap * 1e3, firstRows.seconds() * 1e3,
                    mib(peak), static_cast<double>(peak) / static_cast<double>(root.bytes),
                    mib(before));
        for (const LongGap &g : longGaps)
          std::printf("  gap of %.1f ms (%.1f ms working, %.1f ms waiting for a processor) "
                      "ending at %.3f s\n",
                      g.wall * 1e3, g.cpu * 1e3, g.queued * 1e3, g.when);
      }
    }
  }
  std::printf("rows listed: %d\n", rows);
  std::printf("reader alone (best of %d): %.3f s, working %.3f s\n", runs, readerBest,
              readerCpuBest);
  std::printf("Get Events (best of %d): %.3f s\n", runs, windowBest);
  std::printf("reader alone on a thread of its own (best of %d): %.3f s\n", runs, threadReaderBest);
  std::printf("ratio Get Events / reader: %.2f (goal <= 1.5)\n", windowBest / readerBest);
  std::printf("ratio Get Events / reader on a thread of its own: %.2f\n",
              windowBest / threadReaderBest);
  std::printf("medians: reader alone %.3f s, Get Events %.3f s, Get Events again %.3f s; "
              "ratio of medians %.2f\n",
              median(readerTimes), median(windowTimes), median(againTimes),
              median(windowTimes) / median(readerTimes));
  std::printf("longest gap between processed events: %.1f ms (goal <= 50)\n", longestGap * 1e3);
  std::printf("first rows painted after (median): %.1f ms (goal <= 100)\n",
              median(firstRowTimes) * 1e3);
  std::printf("peak memory of Get Events in a fresh window: %.0f MiB, %.2f x the log's %.0f MiB "
              "(goal <= 2.5); in later runs %.0f to %.0f MiB\n",
              mib(freshPeak), static_cast<double>(freshPeak) / static_cast<double>(root.bytes),
              mib(root.bytes), mib(peakBest), mib(peakWorst));
  Figures figures;
  figures.description = descriptionPath;
  figures.kind = root.kind;
  figures.records = root.records;
  figures.ratio = windowBest / readerBest;
  figures.ratioOfMedians = median(windowTimes) / median(readerTimes);
  figures.firstRows = median(firstRowTimes);
  figures.longestGap = longestGap;
  figures.complete = rows == static_cast<int>(root.records);
  return figures;
}

} // namespace

int main(int argc, char *argv[]) {
  tuneMemoryAllocator(); // as the program starts
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::vector<std::string> descriptions(argv + std::min(argc, 2), argv + argc);
  if (descriptions.empty())
    descriptions = {QM_BENCH_DESCRIPTION, QM_BENCH_EVTX_DESCRIPTION};

  std::vector<Figures> all;
  for (const std::string &description : descriptions) {
    all.push_back(benchLog(description, runs));
    std::printf("\n");
  }
  std::printf("%-6s %9s %12s %16s %14s %12s  %s\n", "log", "records", "GE/reader",
              "GE/reader (med)", "first rows", "longest gap", "description");
  std::printf("%-6s %9s %12s %16s %14s %12s\n", "", "", "(<= 1.5)", "", "(<= 100 ms)",
              "(<= 50 ms)");
  bool complete = true;
  for (const Figures &f : all) {
    std::printf("%-6s %9u %12.2f %16.2f %11.1f ms %9.1f ms  %s%s\n", f.kind, f.records, f.ratio,
                f.ratioOfMedians, f.firstRows * 1e3, f.longestGap * 1e3, f.description.c_str(),
                f.complete ? "" : " (rows missing)");
    complete = complete && f.complete;
  }
  return complete ? 0 : 1;
}
