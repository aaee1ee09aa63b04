// Why the latest read of a log stopped: it completed, was cancelled, or failed, and then why.
#pragma once

#include <cstdint>
#include <string>

namespace quillmark {

struct ReadOutcome {
  enum class End {
    Completed, // read to the log's end
    Cancelled, // the per-record handler asked to stop
    OpenFailed,
    ReadFailed, // opened, then a read failed that no later read mended
  };

  End end = End::Completed;
  // The service's error code when the read failed, else 0.
  std::uint32_t error = 0;
  // Why it failed, in the words of ReadFailureText: the service's own reason (naming the file)
  // where it gave one, followed by the error's words; empty unless failed.
  std::string reason;

  bool completed() const { return end == End::Completed; }
  bool cancelled() const { return end == End::Cancelled; }
  bool failed() const { return end == End::OpenFailed || end == End::ReadFailed; }
};

} // namespace quillmark
