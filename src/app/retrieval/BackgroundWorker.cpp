// The worker thread and the window's thread waiting for it without blocking the window.
#include "app/retrieval/BackgroundWorker.h"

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

BackgroundWorker::BackgroundWorker() : thread_([this] { loop(); }) {}

BackgroundWorker::~BackgroundWorker() {
  {
    std::lock_guard<std::mutex> lock(lock_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundWorker::start(std::function<void()> job) {
  waitUntilIdle();
  // The worker wakes this thread's event loop when the job has ended; waking needs no event to
  // be posted, so nothing the worker allocated is freed here.
  QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
  {
    std::lock_guard<std::mutex> lock(lock_);
    job_ = std::move(job);
    hasJob_ = true;
    busy_ = true;
    failure_ = nullptr;
    wake_ = [dispatcher] {
      if (dispatcher != nullptr)
        dispatcher->wakeUp();
    };
  }
  changed_.notify_all();
}

void BackgroundWorker::waitUntilIdle() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(lock_);
      if (!busy_)
        return;
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

void BackgroundWorker::join() noexcept {
  std::unique_lock<std::mutex> lock(lock_);
  changed_.wait(lock, [this] { return !busy_; });
  failure_ = nullptr;
}

void BackgroundWorker::finish() {
  waitUntilIdle();
  std::exception_ptr failure;
  {
    std::lock_guard<std::mutex> lock(lock_);
    failure = std::move(failure_);
    failure_ = nullptr;
  }
  if (failure)
    std::rethrow_exception(failure);
}

void BackgroundWorker::loop() {
#if defined(__linux__)
  pthread_setname_np(pthread_self(), "quillmark-work"); // seen in debuggers and profilers
#endif
  lowerThisThreadsPriority();
  std::unique_lock<std::mutex> lock(lock_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || hasJob_; });
    if (!hasJob_)
      return; // stopped with no job left
    hasJob_ = false;
    std::function<void()> job = std::move(job_);
    job_ = nullptr;
    lock.unlock();
    std::exception_ptr failure;
    try {
      job();
    } catch (...) {
      failure = std::current_exception();
    }
    job = nullptr; // what it holds goes on this thread
    lock.lock();
    failure_ = std::move(failure);
    busy_ = false;
    const std::function<void()> wake = wake_;
    lock.unlock();
    changed_.notify_all(); // a join() waits for this
    wake();
    lock.lock();
  }
}

} // namespace quillmark
