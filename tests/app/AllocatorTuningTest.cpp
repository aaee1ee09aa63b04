// The allocator setting: a thread's arena gets a whole heap made writable at once.
#include "app/AllocatorTuning.h"

#include <QtTest>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

using namespace quillmark;

namespace {

#if defined(__GLIBC__) && defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
// The size of the mapping of this process that holds address, with its permissions; 0 when
// none does.
std::uintptr_t mappingSize(std::uintptr_t address, std::string &permissions) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range;
    fields >> range >> permissions;
    const std::size_t dash = range.find('-');
    const std::uintptr_t begin = std::stoull(range.substr(0, dash), nullptr, 16);
    const std::uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
    if (address >= begin && address < end)
      return end - begin;
  }
  return 0;
}
#endif

} // namespace

class AllocatorTuningTest : public QObject {
  Q_OBJECT

private slots:
  void aThreadsArenaIsWritableAWholeHeapAtOnce() {
#if !defined(__GLIBC__) || !defined(__linux__)
    QSKIP("the setting is made on the GNU C library only");
#elif defined(__SANITIZE_ADDRESS__)
    QSKIP("the sanitizer's allocator takes the C library's place");
#else
    tuneMemoryAllocator();
    std::uintptr_t size = 0;
    std::string permissions;
    // A thread started after the setting: its first block comes from a new arena.
    std::thread([&] {
      void *block = std::malloc(64);
      size = mappingSize(reinterpret_cast<std::uintptr_t>(block), permissions);
      std::free(block);
    }).join();
    QVERIFY2(size >= allocatorHeapPadding() / 2,
             qPrintable(QStringLiteral("writable mapping of %1 bytes").arg(size)));
    QVERIFY(permissions.starts_with("rw"));
#endif
  }
};

QTEST_GUILESS_MAIN(AllocatorTuningTest)
#include "AllocatorTuningTest.moc"
