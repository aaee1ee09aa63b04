// The manifest generator's descriptions: what they describe is what the readers find.
#include "ManifestDescription.h"

#include "platform/offline/messages/MessageTable.h"
#include "platform/offline/messages/WevtManifest.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quillmark {
namespace {

// Parses the text as if it were read from a file.
ManifestDescription parsed(const std::string &text) {
  std::istringstream in(text);
  return parseManifestDescription(in);
}

TEST(ManifestDescriptionTest, TheManifestAndTextsWrittenAreReadBack) {
  // A provider block with its own message, a named task, a keyword with no message and one event,
  // followed by message texts that sit outside any provider.
  const auto description = parsed(R"(# a comment
provider Quillmark-Test {01234567-89AB-CDEF-0123-456789ABCDEF}
  message 0x90000001
  task 3 Work message 0x70000003
  keyword 0x10 Audit
  event 12 2 message 0xB000000C level 2 task 3 keywords 0x10 channel 16
end
text 0xB000000C Worked on %1.%n
text 0xB000000D Rested.
text 5 Five
)");
  // The generator's bytes are read back by the product's own manifest reader, so the two must
  // agree on the layout.
  const auto bytes = writeManifest(description.manifest);
  const auto manifest = WevtManifest::parse(bytes);
  ASSERT_TRUE(manifest);
  const auto *provider =
      manifest->findProvider(*guidFromText(u"{01234567-89AB-CDEF-0123-456789ABCDEF}"));
  ASSERT_NE(provider, nullptr);
  // The event is looked up by the two numbers on its line.
  const auto *event = provider->findEvent(12, 2);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->messageId, 0xB000000Cu);
  EXPECT_EQ(event->level, 2);
  EXPECT_EQ(event->keywords, 0x10u);
  EXPECT_EQ(event->channel, 16);
  EXPECT_EQ(provider->findTask(3)->name, u"Work");
  // A keyword declared without a message is read back with kNoMessage.
  EXPECT_EQ(provider->keywords.at(0).messageId, WevtManifest::kNoMessage);

  const auto table = messageTableBytes(description);
  // Each text is stored with CR LF added, while %1 and %n stay as written.
  const MessageTable messages(table);
  EXPECT_EQ(messages.find(0xB000000C), u"Worked on %1.%n\r\n");
  EXPECT_EQ(messages.find(0xB000000D), u"Rested.\r\n");
  EXPECT_EQ(messages.find(5), u"Five\r\n");
  // An id that no text line gives is not found.
  EXPECT_FALSE(messages.find(6));
}

TEST(ManifestDescriptionTest, WhatItCannotReadIsRefusedNamingTheLine) {
  // Each case pairs text the parser must refuse with the line its message must name. A provider
  // with no end is reported at the line where it opened.
  const std::pair<const char *, const char *> cases[] = {
      {"event 1 0\n", "line 1"},
      {"provider P {bad}\nend\n", "line 1"},
      {"provider P {01234567-89AB-CDEF-0123-456789ABCDEF}\n  event 1\nend\n", "line 2"},
      {"provider P {01234567-89AB-CDEF-0123-456789ABCDEF}\n  event 1 0 colour 3\nend\n", "line 2"},
      {"provider P {01234567-89AB-CDEF-0123-456789ABCDEF}\n  task x Name\nend\n", "line 2"},
      {"provider P {01234567-89AB-CDEF-0123-456789ABCDEF}\n", "line 1"},
  };
  for (const auto &[text, line] : cases) {
    try {
      parsed(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const std::runtime_error &error) {
      EXPECT_NE(std::string(error.what()).find(line), std::string::npos) << error.what();
    }
  }
}

// The resource configuration of a language-neutral module names its language file's types and
// its fallback language, each within the bytes.
TEST(ManifestDescriptionTest, TheLanguageNeutralConfigurationNamesTheTableAndEnglish) {
  const auto bytes = languageNeutralConfiguration();
  // Reads a little-endian 32-bit value at a byte offset; at throws if the four bytes run past the
  // end.
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(bytes.at(at) | bytes.at(at + 1) << 8 |
                                      bytes.at(at + 2) << 16 | bytes.at(at + 3) << 24);
  };
  EXPECT_EQ(u32(0), 0xFECDFECDu);
  // The second value must equal the total byte count.
  EXPECT_EQ(u32(4), bytes.size());
  EXPECT_EQ(u32(16), 0x11u);
  ASSERT_EQ(u32(112), 4u);
  // The value at 108 is itself an offset, and the value stored there must be 11.
  EXPECT_EQ(u32(u32(108)), 11u);
  // The name's start is at 124 and its byte length is at 128; it must lie inside the bytes.
  const std::size_t language = u32(124);
  ASSERT_LE(language + u32(128), bytes.size());
  std::u16string name;
  // Reads the name as little-endian UTF-16 units and drops NUL padding.
  for (std::size_t at = language; at + 1 < language + u32(128); at += 2)
    if (const auto c = static_cast<char16_t>(bytes[at] | bytes[at + 1] << 8); c != 0)
      name.push_back(c);
  EXPECT_EQ(name, u"en-US");
}

} // namespace
} // namespace quillmark
