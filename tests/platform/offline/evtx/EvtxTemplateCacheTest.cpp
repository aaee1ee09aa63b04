// The cache of compiled template definitions: it serves what a fresh compile would give, and
// only then.
#include "platform/offline/evtx/EvtxTemplateCache.h"

#include <gtest/gtest.h>

#include <string_view>

namespace quillmark {
namespace {

constexpr std::size_t chunkSize = 0x10000;

// Writes a name structure (next, hash, count, characters, NUL) at offset; returns its end.
std::uint32_t putName(std::vector<std::uint8_t> &chunk, std::uint32_t offset,
                      std::u16string_view text) {
  std::uint32_t at = offset + 6;
  chunk[at++] = static_cast<std::uint8_t>(text.size());
  chunk[at++] = 0;
  for (char16_t c : text) {
    chunk[at++] = static_cast<std::uint8_t>(c);
    chunk[at++] = static_cast<std::uint8_t>(c >> 8);
  }
  return at + 2;
}

void put32(std::vector<std::uint8_t> &chunk, std::uint32_t offset, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    chunk[offset + static_cast<std::uint32_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A template body at begin: one empty element named by the structure at nameOffset (inline
// when nameOffset is where it would follow the element's header), then the end of the stream.
// Returns the body's end.
std::uint32_t putBody(std::vector<std::uint8_t> &chunk, std::uint32_t begin,
                      std::uint32_t nameOffset, std::u16string_view inlineName = {}) {
  std::uint32_t at = begin;
  chunk[at] = 0x01; // open start element, dependency and size left zero
  put32(chunk, at + 7, nameOffset);
  at += 11;
  if (!inlineName.empty())
    at = putName(chunk, at, inlineName);
  chunk[at++] = 0x03; // close empty element
  chunk[at++] = 0x00; // end of stream
  return at;
}

EvtxName firstName(const EvtxTemplateCache::Ops &ops) {
  return !ops || ops->empty() ? EvtxName::Other : ops->front().name;
}

TEST(EvtxTemplateCacheTest, ServesWhatAFreshCompileGives) {
  std::vector<std::uint8_t> chunk(chunkSize);
  putName(chunk, 0x300, u"System");
  const std::uint32_t end = putBody(chunk, 0x1000, 0x300);
  EvtxTemplateCache cache;
  EvtxTemplateCache::Ops first, again;
  std::vector<BinXmlOp> fresh;
  ASSERT_TRUE(cache.compile(chunk, 0x1000, end, first));
  ASSERT_TRUE(cache.compile(chunk, 0x1000, end, again));
  ASSERT_TRUE(BinXmlCompiler(chunk).compile(0x1000, end, true, fresh));
  EXPECT_EQ(cache.size(), 1u);
  ASSERT_TRUE(first && again);
  EXPECT_EQ(first, again);
  ASSERT_EQ(again->size(), fresh.size());
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    EXPECT_EQ((*again)[i].kind, fresh[i].kind);
    EXPECT_EQ((*again)[i].name, fresh[i].name);
  }
  EXPECT_EQ(firstName(again), EvtxName::System);
}

TEST(EvtxTemplateCacheTest, SameBodyInAnotherChunkIsReusedOnlyWhenItsNamesReadTheSame) {
  struct Case {
    const char *what;
    std::u16string_view otherName;
    std::uint32_t otherBegin;
    EvtxName expected;
    std::size_t entries;
  };
  const Case cases[] = {
      {"same outside name, same place", u"System", 0x1000, EvtxName::System, 1},
      {"outside name changed", u"EventData", 0x1000, EvtxName::EventData, 2},
      {"same name, body elsewhere", u"System", 0x2000, EvtxName::System, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> a(chunkSize), b(chunkSize);
    putName(a, 0x300, u"System");
    putName(b, 0x300, c.otherName);
    const std::uint32_t endA = putBody(a, 0x1000, 0x300);
    const std::uint32_t endB = putBody(b, c.otherBegin, 0x300);
    EvtxTemplateCache cache;
    EvtxTemplateCache::Ops ops;
    ASSERT_TRUE(cache.compile(a, 0x1000, endA, ops));
    ASSERT_TRUE(cache.compile(b, c.otherBegin, endB, ops));
    EXPECT_EQ(firstName(ops), c.expected);
    EXPECT_EQ(cache.size(), c.entries);
  }
}

TEST(EvtxTemplateCacheTest, InlineNamesAreCoveredByTheBodyAndChunkSizeIsPartOfTheKey) {
  std::vector<std::uint8_t> a(chunkSize);
  const std::uint32_t end = putBody(a, 0x1000, 0x1000 + 11, u"Event");
  EvtxTemplateCache cache;
  EvtxTemplateCache::Ops ops;
  ASSERT_TRUE(cache.compile(a, 0x1000, end, ops));
  EXPECT_EQ(firstName(ops), EvtxName::Event);
  // A truncated chunk with the same body checks its bounds against its own size.
  std::vector<std::uint8_t> shorter(a.begin(), a.begin() + 0x2000);
  ASSERT_TRUE(cache.compile(shorter, 0x1000, end, ops));
  EXPECT_EQ(cache.size(), 2u);
}

TEST(EvtxTemplateCacheTest, BodiesThatDoNotCompileFailEveryTimeAndAreNotKept) {
  std::vector<std::uint8_t> chunk(chunkSize);
  // The element names a structure beyond the chunk.
  const std::uint32_t end = putBody(chunk, 0x1000, 0xFFFFFFF0u);
  EvtxTemplateCache cache;
  auto ops = std::make_shared<const std::vector<BinXmlOp>>(3);
  EXPECT_FALSE(cache.compile(chunk, 0x1000, end, ops));
  EXPECT_FALSE(cache.compile(chunk, 0x1000, end, ops));
  EXPECT_FALSE(ops);
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_FALSE(cache.compile(chunk, 0x1000, chunkSize + 1, ops));
}

} // namespace
} // namespace quillmark
