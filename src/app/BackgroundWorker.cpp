// The worker thread and the window's thread waiting for it without blocking the window.
#include "app/BackgroundWorker.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace quillmark {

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
