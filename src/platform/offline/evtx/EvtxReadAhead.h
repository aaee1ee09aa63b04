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

// Decodes, on a thread of its own, the chunks a reader meets reading the image's records from
// one record on in one direction, each chunk when its first record comes, passing over the
// chunks it is told the reader has already. The chunks are handed on in that order through a
// queue of a few, so a reader on one core or two gets the same records in the same order and
// the memory stays bounded; the thread waits while the queue is full and ends when the
// records do, when a chunk cannot be read, or when the object goes.
class EvtxReadAhead {
public:
  // Chunks decoded and waiting at most.
  static constexpr std::size_t capacity = 4;

  EvtxReadAhead(const EvtxLogImage &image, ByteWindow bytes, std::size_t from, bool forwards,
                std::vector<bool> skip);
  EvtxReadAhead(const EvtxReadAhead &) = delete;
  EvtxReadAhead &operator=(const EvtxReadAhead &) = delete;
  ~EvtxReadAhead();

  bool forwards() const { return forwards_; }
  // Swaps the next chunk into out, waiting for it (out's buffers go back to the thread); false
  // when none is left.
  bool next(EvtxLogImage::DecodedChunk &out);

private:
  void run(std::stop_token stop);

  const EvtxLogImage &image_;
  EvtxLogImage::Decoder decoder_;
  std::size_t from_;
  bool forwards_;
  std::vector<bool> skip_;

  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<EvtxLogImage::DecodedChunk> ready_;
  // Buffers handed back by the reader, to decode the next chunks into.
  std::vector<EvtxLogImage::DecodedChunk> spare_;
  bool done_ = false;
  // Last: the thread starts once everything it uses is built, and is stopped and joined first.
  std::jthread thread_;
};

} // namespace quillmark
