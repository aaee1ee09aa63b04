// Cleanup that runs when a scope is left, however it is left: the one way to undo a step
// (close a key, end an update bracket, put the cursor back) on the normal path and on a throw.
#pragma once

#include <exception>
#include <utility>

namespace quillmark {

// Runs its cleanup once when destroyed, unless release() was called first (a cleanup meant only
// for the failure path is released once the work has succeeded).
//
// A cleanup that throws while an exception is already on its way out is dropped: the first
// failure is the one the caller hears of, and the program is not ended by a second one. On the
// normal path its exception reaches the caller, as a plain call's would.
template <class Cleanup> class ScopeExit {
public:
  explicit ScopeExit(Cleanup cleanup)
      : cleanup_(std::move(cleanup)), exceptionsAtStart_(std::uncaught_exceptions()) {}
  ScopeExit(const ScopeExit &) = delete;
  ScopeExit &operator=(const ScopeExit &) = delete;

  ~ScopeExit() noexcept(false) {
    if (!armed_)
      return;
    if (std::uncaught_exceptions() == exceptionsAtStart_) {
      cleanup_();
      return;
    }
    try {
      cleanup_();
    } catch (...) {
    }
  }

  // Keeps the cleanup from running.
  void release() noexcept { armed_ = false; }

private:
  Cleanup cleanup_;
  int exceptionsAtStart_;
  bool armed_ = true;
};

} // namespace quillmark
