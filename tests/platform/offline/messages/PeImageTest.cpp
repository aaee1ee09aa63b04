/*
 * Tests PeImage::parse and its resource lookup on built test modules, on inputs that are not
 * images, and on cut or damaged copies of a module. resources takes a type, given by number or by
 * name, a name id and an error out-parameter. It returns each language's data for that entry and
 * sets the error to tell a missing type from a missing name. The message tables it finds are
 * passed to MessageTable to confirm they hold the expected ids.
 */
#include "platform/offline/messages/PeImage.h"
#include "platform/ErrorCodes.h"
#include "platform/offline/messages/MessageTable.h"

#include "TestModules.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace quillmark {
namespace {

// An unopenable module gives an empty vector, which the tests reject before parsing where it
// matters.
std::vector<std::uint8_t> readModule(const char *name) {
  std::ifstream in(testing::testModule(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PeImageTest, FindsTheMessageTableOfBuiltModulesInEveryLanguage) {
  for (const auto *name : {"quilltest.dll", "quilltest64.dll"}) {
    SCOPED_TRACE(name);
    const auto bytes = readModule(name);
    ASSERT_FALSE(bytes.empty());
    const auto image = PeImage::parse(bytes);
    ASSERT_TRUE(image);
    // Only quilltest64.dll is a 64-bit image.
    EXPECT_EQ(image->is64Bit(), std::string(name) == "quilltest64.dll");
    // error starts nonzero so the success code must actually be written.
    std::uint32_t error = 99;
    const auto tables = image->resources(kResourceTypeMessageTable, 1, error);
    EXPECT_EQ(error, kErrorSuccess);
    // Each module has one message table named 1, in two languages.
    ASSERT_EQ(tables.size(), 2u);
    std::vector<std::uint16_t> languages{tables[0].language, tables[1].language};
    std::sort(languages.begin(), languages.end());
    EXPECT_EQ(languages, (std::vector<std::uint16_t>{0x0407, 0x0409}));
    for (const auto &table : tables) {
      EXPECT_TRUE(MessageTable(table.data).find(0x40000100));
    }
    // A missing type is reported differently from a missing name inside a present type.
    EXPECT_TRUE(image->resources(16, 1, error).empty());
    EXPECT_EQ(error, kErrorResourceTypeNotFound);
    EXPECT_TRUE(image->resources(kResourceTypeMessageTable, 2, error).empty());
    EXPECT_EQ(error, kErrorResourceNameNotFound);
  }
}

// A provider's module keeps its manifest under a resource type known by name, not number; its
// language file keeps the message table.
TEST(PeImageTest, FindsAResourceTypeKnownByName) {
  const auto bytes = readModule("quillnet.dll");
  const auto image = PeImage::parse(bytes);
  ASSERT_TRUE(image);
  // The type name matches in either case.
  for (const std::u16string_view name : {u"WEVT_TEMPLATE", u"wevt_template"}) {
    std::uint32_t error = 99;
    const auto found = image->resources(name, 1, error);
    EXPECT_EQ(error, kErrorSuccess);
    ASSERT_EQ(found.size(), 1u);
    ASSERT_GE(found[0].data.size(), 4u);
    // The manifest data starts with the CRIM signature.
    EXPECT_EQ(std::string(found[0].data.begin(), found[0].data.begin() + 4), "CRIM");
  }
  std::uint32_t error = 0;
  // A longer or a shorter name does not match, so names are not matched by prefix.
  EXPECT_TRUE(image->resources(u"WEVT_TEMPLATES", 1, error).empty());
  EXPECT_EQ(error, kErrorResourceTypeNotFound);
  EXPECT_TRUE(image->resources(u"WEVT_TEMPLAT", 1, error).empty());
  EXPECT_TRUE(image->resources(u"WEVT_TEMPLATE", 2, error).empty());
  EXPECT_EQ(error, kErrorResourceNameNotFound);
  // This module has no message table of its own; its language file, below, has one.
  EXPECT_TRUE(image->resources(kResourceTypeMessageTable, 1, error).empty());

  const auto muiBytes = readModule("en-US/quillnet.dll.mui");
  const auto mui = PeImage::parse(muiBytes);
  ASSERT_TRUE(mui);
  const auto tables = mui->resources(kResourceTypeMessageTable, 1, error);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].language, 0x0409);
  EXPECT_TRUE(MessageTable(tables[0].data).find(0xB0010064));
  // The language file carries no manifest.
  EXPECT_TRUE(mui->resources(u"WEVT_TEMPLATE", 1, error).empty());
}

TEST(PeImageTest, RejectsWhatIsNotAnImage) {
  const std::vector<std::vector<std::uint8_t>> cases = {
      {}, {'M', 'Z'}, std::vector<std::uint8_t>(64, 0), std::vector<std::uint8_t>(512, 'M')};
  for (const auto &bytes : cases) {
    EXPECT_FALSE(PeImage::parse(bytes));
  }
}

// Every resource found lies inside the bytes, and reading its table stays inside too (the
// sanitizers see any read beyond an exact-size copy).
void expectResourcesInside(const std::vector<std::uint8_t> &bytes) {
  // An input that fails to parse passes; only resources that are found are checked.
  const auto image = PeImage::parse(bytes);
  if (!image) {
    return;
  }
  std::uint32_t error = 0;
  for (const auto &table : image->resources(kResourceTypeMessageTable, 1, error)) {
    // Each table's bytes must lie inside the input, from its first byte to its last.
    EXPECT_GE(table.data.data(), bytes.data());
    EXPECT_LE(table.data.data() + table.data.size(), bytes.data() + bytes.size());
    MessageTable(table.data).find(0x40000100);
  }
}

TEST(PeImageTest, TruncatedOrDamagedImagesNeverReachOutside) {
  const auto original = readModule("quilltest.dll");
  ASSERT_GT(original.size(), 512u);
  // Taking every seventh length keeps the run short while still cutting through each part of the
  // image.
  for (std::size_t cut = 0; cut < original.size(); cut += 7) {
    expectResourcesInside(
        std::vector<std::uint8_t>(original.begin(), original.begin() + static_cast<long>(cut)));
  }
  // Each byte in turn is set to 0xFF, one at a time, on a fresh copy.
  for (std::size_t at = 0; at < original.size(); ++at) {
    auto bytes = original;
    bytes[at] = 0xFF;
    expectResourcesInside(bytes);
  }
}

} // namespace
} // namespace quillmark
