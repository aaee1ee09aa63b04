// One long-lived thread beside the window's thread that runs the window's long jobs (reading
// the log, freeing what the read allocated) one at a time, in the order given, while the
// window's thread goes on serving the window. Living as long as the window, it is never started
// or joined while a command runs. Nothing here serves or spins the window's event loop: a job
// that the window must hear the end of tells it itself (a queued call).
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace quillmark {

class BackgroundWorker {
public:
  BackgroundWorker();
  // Runs the jobs still queued, then ends the thread.
  ~BackgroundWorker();
  BackgroundWorker(const BackgroundWorker &) = delete;
  BackgroundWorker &operator=(const BackgroundWorker &) = delete;

  // Queues job to run on the worker's thread after those queued before it; returns at once.
  void start(std::function<void()> job);
  // Returns when every job queued so far has ended, blocking this thread without serving its
  // events: for the short jobs that end a retrieval, and for paths where no other handler may
  // run (closing the window while a read runs).
  void join() noexcept;
  // The first error a job raised since the last call, leaving none; jobs raise none as a rule,
  // an escaping error is kept here rather than ending the program.
  std::exception_ptr takeFailure();

private:
  void loop();

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false; // a job taken from the queue has not ended
  bool stop_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

} // namespace quillmark
