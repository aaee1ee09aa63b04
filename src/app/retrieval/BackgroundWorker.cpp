// The worker thread and its queue of jobs.
#include "app/retrieval/BackgroundWorker.h"

#include <algorithm>
#include <cerrno>
#include <utility>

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
  {
    std::lock_guard<std::mutex> lock(lock_);
    jobs_.push_back(std::move(job));
  }
  changed_.notify_all();
}

void BackgroundWorker::join() noexcept {
  std::unique_lock<std::mutex> lock(lock_);
  changed_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

std::exception_ptr BackgroundWorker::takeFailure() {
  std::lock_guard<std::mutex> lock(lock_);
  return std::exchange(failure_, nullptr);
}

void BackgroundWorker::loop() {
#if defined(__linux__)
  pthread_setname_np(pthread_self(), "quillmark-work"); // seen in debuggers and profilers
#endif
  lowerThisThreadsPriority();
  std::unique_lock<std::mutex> lock(lock_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
    if (jobs_.empty())
      return; // stopped with no job left
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    std::exception_ptr failure;
    try {
      job();
    } catch (...) {
      failure = std::current_exception();
    }
    job = nullptr; // what it holds goes on this thread
    lock.lock();
    if (failure && !failure_)
      failure_ = std::move(failure);
    busy_ = false;
    changed_.notify_all(); // a join() waits for this
  }
}

} // namespace quillmark
