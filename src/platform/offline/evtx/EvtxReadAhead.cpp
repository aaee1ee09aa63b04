// Decoding the chunks an .evtx reader needs next on a thread, handed on in order.
#include "platform/offline/evtx/EvtxReadAhead.h"

namespace quillmark {

EvtxReadAhead::EvtxReadAhead(const EvtxLogImage &image, ByteWindow bytes, std::size_t from,
                             bool forwards, std::vector<bool> skip)
    : image_(image), decoder_(std::move(bytes)), from_(from), forwards_(forwards),
      skip_(std::move(skip)), thread_([this](std::stop_token stop) { run(std::move(stop)); }) {}

EvtxReadAhead::~EvtxReadAhead() {
  thread_.request_stop();
  changed_.notify_all();
}

bool EvtxReadAhead::next(EvtxLogImage::DecodedChunk &out) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !ready_.empty() || done_; });
  if (ready_.empty())
    return false;
  std::swap(out, ready_.front());
  spare_.push_back(std::move(ready_.front()));
  ready_.pop_front();
  lock.unlock();
  changed_.notify_all();
  return true;
}

void EvtxReadAhead::run(std::stop_token stop) {
  const std::size_t count = image_.recordCount();
  EvtxLogImage::DecodedChunk chunk;
  for (std::size_t i = from_; i < count && !stop.stop_requested();
       i = forwards_ ? i + 1 : (i == 0 ? count : i - 1)) {
    const std::uint64_t c = image_.chunkOf(i);
    if (skip_[c])
      continue;
    skip_[c] = true;
    image_.decodeChunk(c, decoder_, chunk);
    std::unique_lock lock(mutex_);
    if (!changed_.wait(lock, stop, [this] { return ready_.size() < capacity; }))
      break;
    const bool readable = chunk.readable;
    ready_.push_back(std::move(chunk));
    chunk = {};
    if (!spare_.empty()) {
      chunk = std::move(spare_.back());
      spare_.pop_back();
    }
    lock.unlock();
    changed_.notify_all();
    // A chunk that cannot be read ends the reading ahead; the reader finds it changed.
    if (!readable)
      break;
  }
  {
    const std::lock_guard lock(mutex_);
    done_ = true;
  }
  changed_.notify_all();
}

} // namespace quillmark
