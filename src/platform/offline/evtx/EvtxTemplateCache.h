// Compiled template definitions kept across the chunks of a log, so that a definition seen
// again (a chunk read once more, or the same definition at the same place in another chunk)
// is not compiled again.
#pragma once

#include "platform/offline/evtx/BinXmlCompiler.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace quillmark {

class EvtxTemplateCache {
public:
  // Compiled operations, shared between the cache and the chunks that replay them.
  using Ops = std::shared_ptr<const std::vector<BinXmlOp>>;

  // Compiles the template body at chunk offsets [begin, end) into ops, or hands out what an
  // earlier compile gave for the same inputs. False (ops empty) when it does not compile.
  bool compile(std::span<const std::uint8_t> chunk, std::uint32_t begin, std::uint32_t end,
               Ops &ops);

  // Bytes held for keys and operations at most; past it the cache starts over.
  static constexpr std::size_t maxBytes = std::size_t{4} << 20;

  std::size_t size() const { return entries_.size(); }

private:
  // A compile depends on the body's bytes and place (operations refer to chunk offsets), on
  // the chunk's size (the bounds it checks) and on the name structures it reads outside the
  // body; all of them are the key.
  struct Entry {
    std::uint32_t begin = 0;
    std::size_t chunkSize = 0;
    std::vector<std::uint8_t> body;
    // Outside names: offset, then the bytes read there (character count and characters).
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> names;
    Ops ops;
  };

  static bool matches(const Entry &entry, std::span<const std::uint8_t> chunk, std::uint32_t begin,
                      std::span<const std::uint8_t> body);

  std::unordered_multimap<std::size_t, Entry> entries_;
  std::vector<std::uint32_t> reads_;
  std::size_t bytes_ = 0;
};

} // namespace quillmark
