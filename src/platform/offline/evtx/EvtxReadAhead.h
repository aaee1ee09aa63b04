// A thread that decodes the chunks of an .evtx log a reader will need next, ahead of it.
#pragma once

#include "platform/offline/evtx/EvtxLogImage.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace quillmark {

// Plans the chunks a reader meets reading the image's records from one record on in one
// direction (each chunk when its first record comes, passing over the chunks the reader has
// already) and decodes them on a thread of its own, a few ahead. The reader takes them in that
// order; when the one it needs is not decoded yet it decodes the next one of the plan itself
// meanwhile instead of waiting, so both cores work whichever is faster. The same records come in
// the same order on one core or two, and the chunks decoded and waiting are never more than
// capacity. The thread ends when the plan does, at a chunk that cannot be read, or when the
// object goes.
class EvtxReadAhead {
public:
  // Chunks decoded or being decoded, not yet taken, at most, and their classic records' bytes
  // (no chunk more is begun past them). A log whose record numbers repeat from chunk to chunk
  // has the reader need a run of chunks at once, then none for a while: the thread goes on
  // through such a run while the reader works.
  static constexpr std::size_t capacity = 32;
  static constexpr std::size_t maxBytes = std::size_t{8} << 20;

  EvtxReadAhead(const EvtxLogImage &image, ByteWindow bytes, std::size_t from, bool forwards,
                std::vector<bool> skip);
  EvtxReadAhead(const EvtxReadAhead &) = delete;
  EvtxReadAhead &operator=(const EvtxReadAhead &) = delete;
  ~EvtxReadAhead();

  bool forwards() const { return forwards_; }
  // Swaps chunk c, the next one of the plan, into out (out's buffers are reused), decoding
  // chunks of the plan through mine while it waits. False when c is not the next one of the
  // plan (the reader left it) or the plan is done.
  bool next(std::uint64_t c, EvtxLogImage::Decoder &mine, EvtxLogImage::DecodedChunk &out);

private:
  struct Claim {
    std::uint64_t chunk = EvtxLogImage::noChunk;
    bool ready = false;
    EvtxLogImage::DecodedChunk decoded;
  };

  void run(std::stop_token stop);
  bool full() const { return claimed_.size() >= capacity || bytes_ >= maxBytes; }
  // Takes the next chunk of the plan and decodes it through decoder, the lock let go meanwhile;
  // false when the chunks waiting fill the queue or the plan is done.
  bool decodeOne(std::unique_lock<std::mutex> &lock, EvtxLogImage::Decoder &decoder);

  const EvtxLogImage &image_;
  EvtxLogImage::Decoder decoder_;
  const bool forwards_;

  std::mutex mutex_;
  std::condition_variable_any changed_;
  // The plan: the record to look at next and the chunks planned (or the reader's) so far.
  std::size_t at_;
  std::vector<bool> planned_;
  bool planDone_ = false;
  // The bytes of the chunks claimed and decoded.
  std::size_t bytes_ = 0;
  // The chunks taken from the plan, in its order, until the reader takes them.
  std::deque<Claim> claimed_;
  // Buffers handed back by the reader, to decode the next chunks into.
  std::vector<EvtxLogImage::DecodedChunk> spare_;
  // Last: the thread starts once everything it uses is built, and is stopped and joined first.
  std::jthread thread_;
};

} // namespace quillmark
