// The .evtx read-ahead: chunks handed on in the order a reader meets them, either way, the
// reader's own passed over, the same as decoding them in place; a reader off the plan told so;
// and its end, however it comes.
#include "platform/offline/evtx/EvtxReadAhead.h"

#include "EvtxGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace quillmark {
namespace {

// A log of several chunks, the last one moved to the front: read in record order, the chunks
// come out of file order.
std::shared_ptr<const std::vector<std::uint8_t>> shuffledLog() {
  std::vector<EvtxGeneratedEvent> events(1);
  events[0].provider = u"Quill";
  events[0].values = {{0x01, {'a', 0, 'b', 0, 0, 0}}, {0x08, {1, 0, 0, 0}}};
  events[0].repeat = 20000;
  EvtxLayout layout;
  layout.badRecords = {7, 15000};
  auto file = std::make_shared<std::vector<std::uint8_t>>(writeEvtxLog(events, layout));
  const auto chunk = [&](std::size_t c) {
    return file->begin() + static_cast<std::ptrdiff_t>(0x1000 + c * 0x10000);
  };
  const std::size_t chunks = (file->size() - 0x1000) / 0x10000;
  std::rotate(chunk(0), chunk(chunks - 1), chunk(chunks));
  return file;
}

ByteWindow windowOnto(const std::shared_ptr<const std::vector<std::uint8_t>> &file,
                      std::size_t size) {
  return ByteWindow(std::span<const std::uint8_t>(file->data(), size), file);
}

TEST(EvtxReadAheadTest, ChunksComeInTheOrderAReaderMeetsThemAsDecodedInPlace) {
  const auto file = shuffledLog();
  EvtxLogImage image;
  ASSERT_EQ(image.load(*file), 0u);
  ASSERT_GT(image.chunkCount(), EvtxReadAhead::capacity + 2);
  EvtxLogImage::Decoder here(windowOnto(file, file->size()));
  for (const bool forwards : {true, false}) {
    // From a record in the middle, with the reader holding its chunk and the first one.
    const std::size_t from = image.recordCount() / 2;
    std::vector<bool> skip(image.chunkCount(), false);
    skip[image.chunkOf(from)] = true;
    skip[0] = true;
    std::vector<std::uint64_t> expected;
    std::vector<bool> met = skip;
    for (std::size_t i = from; i < image.recordCount(); i = forwards ? i + 1 : i - 1) {
      if (!met[image.chunkOf(i)])
        expected.push_back(image.chunkOf(i));
      met[image.chunkOf(i)] = true;
      if (i == 0)
        break;
    }
    ASSERT_GE(expected.size(), 2u);

    EvtxReadAhead ahead(image, windowOnto(file, file->size()), from, forwards, skip);
    EXPECT_EQ(ahead.forwards(), forwards);
    // The reader lends a hand through a decoder of its own.
    EvtxLogImage::Decoder mine(windowOnto(file, file->size()));
    EvtxLogImage::DecodedChunk got, inPlace;
    std::size_t lost = 0;
    for (const std::uint64_t c : expected) {
      ASSERT_TRUE(ahead.next(c, mine, got));
      ASSERT_EQ(got.chunk, c);
      ASSERT_TRUE(got.readable);
      image.decodeChunk(c, here, inPlace);
      EXPECT_EQ(got.starts, inPlace.starts) << c;
      EXPECT_EQ(got.bytes, inPlace.bytes) << c;
      EXPECT_EQ(got.lost, inPlace.lost) << c;
      lost += got.lost.size();
    }
    EXPECT_FALSE(ahead.next(expected.front(), mine, got));
    EXPECT_GT(lost, 0u);
  }
}

TEST(EvtxReadAheadTest, ItEndsAtAChunkItCannotReadWhenItGoesAndWhenTheReaderLeavesThePlan) {
  const auto file = shuffledLog();
  EvtxLogImage image;
  ASSERT_EQ(image.load(*file), 0u);
  const std::vector<bool> none(image.chunkCount(), false);
  {
    // The bytes end inside the second chunk the reader meets: it comes unreadable, the last.
    std::size_t i = 0;
    while (image.chunkOf(i) == image.chunkOf(0))
      ++i;
    const std::uint64_t second = image.chunkOf(i);
    ASSERT_GT(second, image.chunkOf(0));
    const auto cut = 0x1000 + second * 0x10000 + 0x100;
    EvtxReadAhead ahead(image, windowOnto(file, cut), 0, true, none);
    EvtxLogImage::Decoder mine(windowOnto(file, cut));
    EvtxLogImage::DecodedChunk got;
    ASSERT_TRUE(ahead.next(image.chunkOf(0), mine, got));
    EXPECT_TRUE(got.readable);
    ASSERT_TRUE(ahead.next(second, mine, got));
    EXPECT_EQ(got.chunk, second);
    EXPECT_FALSE(got.readable);
    EXPECT_FALSE(ahead.next(second + 1, mine, got));
  }
  // Gone with a full queue and nothing taken, or after taking one: the thread ends (a hang
  // here is the fault).
  for (const int take : {0, 1}) {
    EvtxReadAhead ahead(image, windowOnto(file, file->size()), 0, true, none);
    EvtxLogImage::Decoder mine(windowOnto(file, file->size()));
    EvtxLogImage::DecodedChunk got;
    for (int i = 0; i < take; ++i)
      ASSERT_TRUE(ahead.next(image.chunkOf(0), mine, got));
  }
  // A reader that leaves the plan is told so: a chunk other than the next one is not handed.
  EvtxReadAhead ahead(image, windowOnto(file, file->size()), 0, true, none);
  EvtxLogImage::Decoder mine(windowOnto(file, file->size()));
  EvtxLogImage::DecodedChunk got;
  EXPECT_FALSE(ahead.next(image.chunkOf(image.recordCount() - 1), mine, got));
}

} // namespace
} // namespace quillmark
