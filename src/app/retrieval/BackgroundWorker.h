// One long-lived thread beside the window's thread that runs the window's long jobs (reading
// the log, freeing its records) one at a time, while the window's thread goes on serving the
// window. Living as long as the window, it is never started or joined while a command runs.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace quillmark {

class BackgroundWorker {
public:
  BackgroundWorker();
  // Waits for a running job to end, then ends the thread.
  ~BackgroundWorker();
  BackgroundWorker(const BackgroundWorker &) = delete;
  BackgroundWorker &operator=(const BackgroundWorker &) = delete;

  // Starts job on the worker's thread once the job before it has ended (waiting for that as
  // finish() does, but without raising its error: a job whose error matters is finished by its
  // caller).
  void start(std::function<void()> job);
  // Returns when the job started last has ended, serving the window's events meanwhile; an
  // error the job raised is raised here.
  void finish();
  // Both in one.
  void run(std::function<void()> job) {
    start(std::move(job));
    finish();
  }
  // Returns when the job started last has ended, blocking this thread without serving its
  // events (for paths where no other handler may run, as while an error unwinds a command);
  // the job's error is dropped.
  void join() noexcept;

private:
  void loop();
  void waitUntilIdle();

  std::mutex lock_;
  std::condition_variable changed_;
  std::function<void()> job_;
  bool hasJob_ = false;
  bool busy_ = false; // a job was started and has not ended
  bool stop_ = false;
  std::exception_ptr failure_;
  std::function<void()> wake_;
  std::thread thread_;
};

} // namespace quillmark
