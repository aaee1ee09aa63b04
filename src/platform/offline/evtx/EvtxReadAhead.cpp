// Decoding the chunks an .evtx reader needs next on a thread, the reader lending a hand.
#include "platform/offline/evtx/EvtxReadAhead.h"

namespace quillmark {

EvtxReadAhead::EvtxReadAhead(const EvtxLogImage &image, ByteWindow bytes, std::size_t from,
                             bool forwards, std::vector<bool> skip)
    : image_(image), decoder_(std::move(bytes)), forwards_(forwards), at_(from),
      planned_(std::move(skip)), thread_([this](std::stop_token stop) { run(std::move(stop)); }) {}

EvtxReadAhead::~EvtxReadAhead() {
  thread_.request_stop();
  changed_.notify_all();
}

bool EvtxReadAhead::decodeOne(std::unique_lock<std::mutex> &lock, EvtxLogImage::Decoder &decoder) {
  if (full() || planDone_)
    return false;
  const std::size_t count = image_.recordCount();
  while (at_ < count && planned_[image_.chunkOf(at_)])
    at_ = forwards_ ? at_ + 1 : (at_ == 0 ? count : at_ - 1);
  if (at_ >= count) {
    planDone_ = true;
    changed_.notify_all();
    return false;
  }
  const std::uint64_t c = image_.chunkOf(at_);
  planned_[c] = true;
  // A deque keeps its elements in place as others come and go at its ends.
  Claim &claim = claimed_.emplace_back();
  claim.chunk = c;
  if (!spare_.empty()) {
    claim.decoded = std::move(spare_.back());
    spare_.pop_back();
  }
  lock.unlock();
  image_.decodeChunk(c, decoder, claim.decoded);
  lock.lock();
  claim.ready = true;
  bytes_ += claim.decoded.bytes.size();
  // Nothing is planned past a chunk that cannot be read: the reader finds the file changed.
  if (!claim.decoded.readable)
    planDone_ = true;
  changed_.notify_all();
  return true;
}

bool EvtxReadAhead::next(std::uint64_t c, EvtxLogImage::Decoder &mine,
                         EvtxLogImage::DecodedChunk &out) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!claimed_.empty()) {
      Claim &front = claimed_.front();
      if (front.chunk != c)
        return false;
      if (front.ready) {
        bytes_ -= front.decoded.bytes.size();
        std::swap(out, front.decoded);
        spare_.push_back(std::move(front.decoded));
        claimed_.pop_front();
        changed_.notify_all();
        return true;
      }
    } else if (planDone_) {
      return false;
    }
    // The chunk is being decoded, or not taken yet: decode the next one here meanwhile.
    if (!decodeOne(lock, mine))
      changed_.wait(lock, [this] {
        return (!claimed_.empty() && claimed_.front().ready) || (claimed_.empty() && planDone_) ||
               (!full() && !planDone_);
      });
  }
}

void EvtxReadAhead::run(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    if (decodeOne(lock, decoder_))
      continue;
    if (planDone_)
      break;
    changed_.wait(lock, stop, [this] { return !full() || planDone_; });
  }
}

} // namespace quillmark
