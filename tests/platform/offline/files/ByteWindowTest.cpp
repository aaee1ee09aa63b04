// Reading a file through a bounded window in either direction: the bytes must be the file's
// wherever the window stands, and a file that got shorter must fail the reads, not give garbage.
#include "platform/offline/files/ByteWindow.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using test::TempFolder;
using test::writeFile;
using Bytes = std::vector<std::uint8_t>;

Bytes pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

ByteWindow openWindow(const std::filesystem::path &file, std::size_t capacity) {
  FileBytes in;
  EXPECT_TRUE(in.open(file, UINT64_MAX)) << in.reason();
  return ByteWindow(std::move(in), capacity);
}

// Pieces of a file read forwards, backwards, at random and in pieces longer than the window.
TEST(ByteWindowTest, GivesTheFilesBytesWhereverTheWindowStands) {
  TempFolder dir("window");
  const Bytes file = pattern(10007);
  writeFile(dir.path() / "f", file);
  struct Step {
    std::uint64_t offset;
    std::size_t length;
  };
  std::vector<Step> forwards, backwards, jumps, longer;
  for (std::uint64_t at = 0; at + 13 <= file.size(); at += 13)
    forwards.push_back({at, 13});
  for (std::uint64_t end = file.size(); end >= 29; end -= 29)
    backwards.push_back({end - 29, 29});
  for (std::uint64_t at : {9000u, 10u, 5000u, 9990u, 0u, 4999u, 10003u})
    jumps.push_back({at, 4});
  for (std::uint64_t at : {0u, 3000u, 1u, 9000u})
    longer.push_back({at, 1007});
  for (std::size_t capacity : {1u, 64u, 1000u, 4096u, 20000u})
    for (const auto *steps : {&forwards, &backwards, &jumps, &longer}) {
      ByteWindow window = openWindow(dir.path() / "f", capacity);
      ASSERT_EQ(window.size(), file.size());
      for (const Step &s : *steps) {
        const Bytes expected(file.begin() + static_cast<std::ptrdiff_t>(s.offset),
                             file.begin() + static_cast<std::ptrdiff_t>(s.offset + s.length));
        Bytes copied(s.length), peeked(s.length);
        ASSERT_TRUE(window.copy(s.offset, copied)) << capacity << " at " << s.offset;
        EXPECT_EQ(copied, expected) << capacity << " at " << s.offset;
        ASSERT_TRUE(window.peek(s.offset, peeked)) << capacity << " at " << s.offset;
        EXPECT_EQ(peeked, expected) << capacity << " at " << s.offset;
        if (s.length <= capacity) {
          const std::uint8_t *held = window.bytesAt(s.offset, s.length);
          ASSERT_NE(held, nullptr) << capacity << " at " << s.offset;
          EXPECT_EQ(Bytes(held, held + s.length), expected) << capacity << " at " << s.offset;
        }
      }
      EXPECT_FALSE(window.failed());
    }
}

// Asking for bytes outside the file, or more than the window holds, is refused without
// spoiling the window for later reads.
TEST(ByteWindowTest, BytesOutsideTheFileAreRefused) {
  TempFolder dir("window");
  const Bytes file = pattern(300);
  writeFile(dir.path() / "f", file);
  ByteWindow window = openWindow(dir.path() / "f", 100);
  Bytes four(4), many(150);
  EXPECT_EQ(window.bytesAt(298, 4), nullptr);
  EXPECT_EQ(window.bytesAt(0, 101), nullptr); // more than the window
  EXPECT_EQ(window.bytesAt(UINT64_MAX - 1, 4), nullptr);
  EXPECT_FALSE(window.copy(297, four));
  EXPECT_FALSE(window.peek(UINT64_MAX - 2, four));
  EXPECT_FALSE(window.copy(200, many));
  EXPECT_FALSE(window.failed());
  ASSERT_TRUE(window.copy(296, four));
  EXPECT_EQ(four, Bytes(file.end() - 4, file.end()));

  ByteWindow memory{std::span<const std::uint8_t>(file)};
  EXPECT_EQ(memory.bytesAt(297, 4), nullptr);
  EXPECT_TRUE(memory.copy(150, many));
  EXPECT_FALSE(memory.copy(151, many));
  ASSERT_NE(memory.bytesAt(0, 300), nullptr);
  EXPECT_EQ(memory.bytesAt(10, 4), file.data() + 10); // memory is never copied
}

// A file cut short after it was opened: the bytes it no longer has fail to read, and so does
// every read after, the reason naming the file.
TEST(ByteWindowTest, FileThatGotShorterFailsTheReads) {
  TempFolder dir("window");
  const auto path = dir.path() / "shrinking.evt";
  writeFile(path, pattern(5000));
  ByteWindow window = openWindow(path, 1000);
  ASSERT_NE(window.bytesAt(0, 4), nullptr);
  std::filesystem::resize_file(path, 2000);
  Bytes four(4);
  EXPECT_EQ(window.bytesAt(4500, 4), nullptr);
  EXPECT_TRUE(window.failed());
  EXPECT_NE(window.reason().find(path.string()), std::string::npos) << window.reason();
  EXPECT_FALSE(window.copy(0, four));
  EXPECT_FALSE(window.peek(10, four));
}

} // namespace
} // namespace quillmark
