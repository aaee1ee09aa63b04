// The cache of compiled template definitions, keyed by everything a compile reads.
#include "platform/offline/evtx/EvtxTemplateCache.h"

#include "platform/LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace quillmark {

namespace {

// The bytes nameAt reads of the name structure at offset: its character count (at 6) and the
// characters after the 8-byte header. Empty when they do not lie inside the chunk.
std::span<const std::uint8_t> nameBytes(std::span<const std::uint8_t> chunk, std::uint32_t offset) {
  const auto count = le::u16(chunk, std::uint64_t{offset} + 6);
  if (!count || !le::fits(chunk.size(), std::uint64_t{offset} + 6, 2 + 2ull * *count))
    return {};
  return chunk.subspan(std::size_t{offset} + 6, 2 + 2 * std::size_t{*count});
}

// A cheap key: the body's place, sizes, and the definition's identifier (the GUID before the
// body's size) where there is one; the bytes themselves are compared on a hit.
std::size_t keyOf(std::span<const std::uint8_t> chunk, std::uint32_t begin,
                  std::span<const std::uint8_t> body) {
  // Mixed in 64 bits and folded, so that a 32-bit build keeps the high half's entropy.
  std::uint64_t key = std::uint64_t{begin} * 0x9E3779B97F4A7C15ull ^
                      std::uint64_t{chunk.size()} << 32 ^ std::uint64_t{body.size()};
  if (begin >= 20) {
    const std::uint8_t *identifier = chunk.data() + begin - 20;
    key ^= le::u64(identifier) * 0xC2B2AE3D27D4EB4Full ^ le::u64(identifier + 8);
  }
  return static_cast<std::size_t>(key ^ key >> 32);
}

} // namespace

bool EvtxTemplateCache::matches(const Entry &entry, std::span<const std::uint8_t> chunk,
                                std::uint32_t begin, std::span<const std::uint8_t> body) {
  if (entry.begin != begin || entry.chunkSize != chunk.size() || entry.body.size() != body.size() ||
      std::memcmp(entry.body.data(), body.data(), body.size()) != 0)
    return false;
  return std::all_of(entry.names.begin(), entry.names.end(), [&](const auto &name) {
    const auto now = nameBytes(chunk, name.first);
    return now.size() == name.second.size() &&
           std::memcmp(now.data(), name.second.data(), now.size()) == 0;
  });
}

bool EvtxTemplateCache::compile(std::span<const std::uint8_t> chunk, std::uint32_t begin,
                                std::uint32_t end, Ops &ops) {
  ops.reset();
  if (end > chunk.size() || begin > end)
    return false;
  const auto body = chunk.subspan(begin, end - begin);
  const std::size_t key = keyOf(chunk, begin, body);
  for (auto [at, last] = entries_.equal_range(key); at != last; ++at)
    if (matches(at->second, chunk, begin, body)) {
      ops = at->second.ops;
      return true;
    }

  BinXmlCompiler compiler(chunk);
  reads_.clear();
  compiler.recordNameReads(&reads_);
  auto compiled = std::make_shared<std::vector<BinXmlOp>>();
  if (!compiler.compile(begin, end, true, *compiled))
    return false;
  ops = compiled;
  Entry entry;
  entry.begin = begin;
  entry.chunkSize = chunk.size();
  entry.body.assign(body.begin(), body.end());
  std::sort(reads_.begin(), reads_.end());
  reads_.erase(std::unique(reads_.begin(), reads_.end()), reads_.end());
  std::size_t size = sizeof(Entry) + body.size() + compiled->size() * sizeof(BinXmlOp);
  for (const std::uint32_t offset : reads_) {
    const auto name = nameBytes(chunk, offset);
    // Names inside the body are part of the body's bytes already.
    if (offset + 6ull >= begin && offset + 6ull + name.size() <= end)
      continue;
    entry.names.emplace_back(offset, std::vector<std::uint8_t>(name.begin(), name.end()));
    size += sizeof(entry.names.back()) + name.size();
  }
  if (size > maxBytes)
    return true;
  if (bytes_ + size > maxBytes) {
    entries_.clear();
    bytes_ = 0;
  }
  entry.ops = std::move(compiled);
  bytes_ += size;
  entries_.emplace(key, std::move(entry));
  return true;
}

} // namespace quillmark
