/*
 * Tests WevtManifest::parse on manifests that writeManifest builds from a ManifestContent
 * description, and on copies damaged at known offsets or cut short. A parsed manifest lists its
 * providers, each found by GUID. Events are looked up by id and version and tasks by id, while
 * levels, channels, opcodes and keywords are kept in a list. The damage tests find the first
 * provider's WEVT block and its first element by reading offsets out of the good bytes, then
 * overwrite 32-bit fields there.
 */
#include "platform/offline/messages/WevtManifest.h"

#include "ByteWriter.h"
#include "ManifestWriter.h"
#include "platform/LittleEndian.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quillmark {
namespace {

constexpr std::u16string_view kGuidText = u"{8F6B2C1A-3D4E-4F50-9A1B-2C3D4E5F6A7B}";

// Two providers are built: one with every kind of definition, and one with a single event and no
// message id.
ManifestContent twoProviders() {
  ManifestContent content;
  ManifestContent::Provider net;
  net.guid = *guidFromText(kGuidText);
  net.messageId = 0x90000001;
  net.channels = {{16, u"Application", 0x90000002}};
  net.levels = {{2, u"win:Error", 0x50000002}, {4, u"win:Informational", 0x50000004}};
  // Task 2 carries 0xFFFFFFFF as its message id, which reads back as kNoMessage.
  net.tasks = {{1, u"Connect", 0x70000001}, {2, u"Disconnect", 0xFFFFFFFF}};
  net.opcodes = {{1, u"win:Start", 0x30000001}};
  net.keywords = {{0x8000000000000000ull, u"Classic", 0x10000001}};
  // Out of order on purpose: the reader sorts by identifier and version.
  net.events = {{100, 1, 16, 4, 1, 1, 0x8000000000000000ull, 0xB0010064},
                {7, 0, 16, 2, 0, 2, 0, 0xB0000007},
                {100, 0, 16, 4, 0, 1, 0x8000000000000000ull, 0xB0000064}};
  // The disk provider's GUID text is lowercase and has no braces, yet guidText below gives it with
  // braces and capitals.
  ManifestContent::Provider disk;
  disk.guid = *guidFromText(u"01234567-89ab-cdef-0123-456789abcdef");
  disk.events = {{1, 0, 0, 3, 0, 0, 0, 0x1}};
  content.providers = {net, disk};
  return content;
}

TEST(WevtManifestTest, ReadsProvidersEventsAndDefinitionsWritten) {
  const auto bytes = writeManifest(twoProviders());
  const auto manifest = WevtManifest::parse(bytes);
  ASSERT_TRUE(manifest);
  ASSERT_EQ(manifest->providers().size(), 2u);
  const auto *net = manifest->findProvider(*guidFromText(kGuidText));
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(net->messageId, 0x90000001u);
  ASSERT_EQ(net->events.size(), 3u);
  // As these checks show, the fields of each event in twoProviders are, in order, id, version,
  // channel, level, opcode, task, keywords and message id.
  const auto *v1 = net->findEvent(100, 1);
  ASSERT_NE(v1, nullptr);
  EXPECT_EQ(v1->messageId, 0xB0010064u);
  EXPECT_EQ(v1->opcode, 1);
  EXPECT_EQ(v1->task, 1);
  EXPECT_EQ(v1->level, 4);
  EXPECT_EQ(v1->channel, 16);
  EXPECT_EQ(v1->keywords, 0x8000000000000000ull);
  EXPECT_EQ(net->findEvent(100, 0)->messageId, 0xB0000064u);
  EXPECT_EQ(net->findEvent(7, 0)->messageId, 0xB0000007u);
  // A missing version or id gives null rather than the nearest event.
  EXPECT_EQ(net->findEvent(100, 2), nullptr);
  EXPECT_EQ(net->findEvent(8, 0), nullptr);
  ASSERT_NE(net->findTask(1), nullptr);
  EXPECT_EQ(net->findTask(1)->messageId, 0x70000001u);
  EXPECT_EQ(net->findTask(2)->messageId, WevtManifest::kNoMessage);
  EXPECT_EQ(net->findTask(2)->name, u"Disconnect");
  EXPECT_EQ(net->findTask(3), nullptr);
  ASSERT_EQ(net->levels.size(), 2u);
  EXPECT_EQ(net->levels[1].name, u"win:Informational");
  EXPECT_EQ(net->channels.at(0).id, 16u);
  EXPECT_EQ(net->channels.at(0).messageId, 0x90000002u);
  EXPECT_EQ(net->opcodes.at(0).name, u"win:Start");
  EXPECT_EQ(net->keywords.at(0).id, 0x8000000000000000ull);
  EXPECT_EQ(net->keywords.at(0).messageId, 0x10000001u);
  // Providers keep the order in which they were written.
  const auto *disk = &manifest->providers()[1];
  EXPECT_EQ(guidText(disk->guid), u"{01234567-89AB-CDEF-0123-456789ABCDEF}");
  // messageId was never set for disk, so it reads as kNoMessage.
  EXPECT_EQ(disk->messageId, WevtManifest::kNoMessage);
  EXPECT_EQ(disk->findEvent(1, 0)->level, 3);
}

using le::put32;

// Reads a little-endian 32-bit field at a byte offset, the counterpart of put32.
std::uint32_t get32(const std::vector<std::uint8_t> &bytes, std::size_t at) {
  return le::u32(bytes.data() + at);
}

// Damaged manifests give nothing, never a read outside the bytes (run under the sanitizers).
TEST(WevtManifestTest, DamagedManifestsGiveNothing) {
  const auto good = writeManifest(twoProviders());
  // The first provider's WEVT block offset is taken from the header, and its first element's
  // offset from inside that block.
  const std::uint32_t wevt = get32(good, 16 + 16);
  const std::uint32_t firstElement = get32(good, wevt + 20);
  struct Case {
    const char *what;
    // Each case gets the bytes and both offsets, and overwrites one field of a fresh copy.
    void (*damage)(std::vector<std::uint8_t> &, std::uint32_t wevt, std::uint32_t element);
  } cases[] = {
      {"bad signature", [](auto &b, auto, auto) { b[0] = 'X'; }},
      {"provider count beyond the bytes", [](auto &b, auto, auto) { put32(b, 12, 0x10000000); }},
      {"provider offset beyond the bytes",
       [](auto &b, auto, auto) { put32(b, 32, static_cast<std::uint32_t>(b.size())); }},
      {"provider offset at no WEVT block", [](auto &b, auto, auto) { put32(b, 32, 4); }},
      {"two providers share one block", [](auto &b, auto wevtAt, auto) { put32(b, 52, wevtAt); }},
      {"element count beyond the bytes",
       [](auto &b, auto wevtAt, auto) { put32(b, wevtAt + 12, 0xFFFFFFFF); }},
      {"element offset beyond the bytes",
       [](auto &b, auto wevtAt, auto) { put32(b, wevtAt + 20, 0xFFFFFFF0); }},
      {"entry count beyond the bytes",
       [](auto &b, auto, auto element) { put32(b, element + 8, 0x0FFFFFFF); }},
  };
  for (const Case &c : cases) {
    auto bytes = good;
    c.damage(bytes, wevt, firstElement);
    EXPECT_FALSE(WevtManifest::parse(bytes)) << c.what;
  }
  // Every cut of the manifest short of its end is refused or read within the bytes kept.
  for (std::size_t size = 0; size < good.size(); ++size) {
    const std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<long>(size));
    // A cut may still parse if it keeps everything that is read; it must then report no more
    // providers than were written.
    if (const auto manifest = WevtManifest::parse(cut)) {
      EXPECT_LE(manifest->providers().size(), 2u);
    }
  }
}

// An element named again and again is read once, so a manifest cannot multiply its own work.
TEST(WevtManifestTest, AnElementNamedTwiceIsReadOnce) {
  ManifestContent content;
  ManifestContent::Provider provider;
  provider.guid = *guidFromText(kGuidText);
  provider.tasks = {{1, u"Connect", 1}};
  provider.events = {{1, 0, 0, 4, 0, 1, 0, 0x10}};
  content.providers = {provider};
  auto bytes = writeManifest(content);
  // The only provider's WEVT offset is read from byte 32.
  const std::uint32_t wevt = get32(bytes, 32);
  // Both descriptors name the first element (the tasks).
  put32(bytes, wevt + 28, get32(bytes, wevt + 20));
  const auto manifest = WevtManifest::parse(bytes);
  ASSERT_TRUE(manifest);
  // The tasks are read once; the second descriptor points at the same element and yields no
  // events.
  EXPECT_EQ(manifest->providers()[0].tasks.size(), 1u);
  EXPECT_TRUE(manifest->providers()[0].events.empty());
}

} // namespace
} // namespace quillmark
