// The worker thread and the window's thread waiting for it without blocking the window.
#include "app/BackgroundWorker.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <algorithm>
#include <cerrno>

#if defined(__linux__)
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

namespace quillmark {
namespace {

#if defined(__linux__)
// Five nice steps give a thread about a third of the weight of one at the process's value.
constexpr int kNiceSteps = 5;
#endif

// The worker's jobs yield the processor to the window's thread: when both want to run and no
// other processor is free, the window goes first, so it does not wait behind a long read.
void lowerThisThreadsPriority() {
#if defined(__linux__)
  // Per thread on Linux: the nice value of this thread alone, a few steps above the process's.
  const auto thread = static_cast<id_t>(::gettid());
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, thread);
  if (errno == 0)
    ::setpriority(PRIO_PROCESS, thread, std::min(nice + kNiceSteps, 19));
#elif defined(_WIN32)
  ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#endif
}

} // namespace

BackgroundWorker::BackgroundWorker() : FThread([this] { loop(); }) {}

BackgroundWorker::~BackgroundWorker() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FStop = true;
  }
  FChanged.notify_all();
  FThread.join();
}

void BackgroundWorker::start(std::function<void()> job) {
  waitUntilIdle();
  // The worker wakes this thread's event loop when the job has ended; waking needs no event to
  // be posted, so nothing the worker allocated is freed here.
  QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
  {
    std::lock_guard<std::mutex> lock(FLock);
    FJob = std::move(job);
    FHasJob = true;
    FBusy = true;
    FFailure = nullptr;
    FWake = [dispatcher] {
      if (dispatcher != nullptr)
        dispatcher->wakeUp();
    };
  }
  FChanged.notify_all();
}

void BackgroundWorker::waitUntilIdle() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(FLock);
      if (!FBusy)
        return;
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

void BackgroundWorker::join() noexcept {
  std::unique_lock<std::mutex> lock(FLock);
  FChanged.wait(lock, [this] { return !FBusy; });
  FFailure = nullptr;
}

void BackgroundWorker::finish() {
  waitUntilIdle();
  std::exception_ptr failure;
  {
    std::lock_guard<std::mutex> lock(FLock);
    failure = std::move(FFailure);
    FFailure = nullptr;
  }
  if (failure)
    std::rethrow_exception(failure);
}

void BackgroundWorker::loop() {
#if defined(__linux__)
  pthread_setname_np(pthread_self(), "quillmark-work"); // seen in debuggers and profilers
#endif
  lowerThisThreadsPriority();
  std::unique_lock<std::mutex> lock(FLock);
  for (;;) {
    FChanged.wait(lock, [this] { return FStop || FHasJob; });
    if (!FHasJob)
      return; // stopped with no job left
    FHasJob = false;
    std::function<void()> job = std::move(FJob);
    FJob = nullptr;
    lock.unlock();
    std::exception_ptr failure;
    try {
      job();
    } catch (...) {
      failure = std::current_exception();
    }
    job = nullptr; // what it holds goes on this thread
    lock.lock();
    FFailure = std::move(failure);
    FBusy = false;
    const std::function<void()> wake = FWake;
    lock.unlock();
    FChanged.notify_all(); // a join() waits for this
    wake();
    lock.lock();
  }
}

} // namespace quillmark
