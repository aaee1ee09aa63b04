// The version note reader on ELF images made in memory: both classes and byte orders, notes in
// sections and segments, and malformed or cut files.
#include "platform/posix/ElfVersionNote.h"

#include "ElfImageBuilder.h"
#include "platform/HostIdentity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quillmark::platform {
namespace {

using test::Bytes;
using test::elfImage;
using test::Layout;
using test::note;
using test::put;
using test::versionDescriptor;

// Reads straight from the image. A read past its end fails the current test instead of copying,
// yet the callback still returns true, so cut images can be probed to the end.
std::optional<FixedFileVersion> find(const Bytes &image) {
  const ReadBytesAt read = [&image](std::uint64_t offset, std::size_t size, std::uint8_t *out) {
    if (offset > image.size() || size > image.size() - offset)
      ADD_FAILURE() << "read past the image: " << offset << "+" << size;
    else
      std::memcpy(out, image.data() + offset, size);
    return true;
  };
  return findElfVersionNote(image.size(), read);
}

// FileVersionMS packs 2 and 10, FileVersionLS packs 3 and 7, each pair as high 16 bits and low 16
// bits.
constexpr FixedFileVersion kVersion{(2u << 16) | 10u, (3u << 16) | 7u};

// One note named Quillmark, type 1, whose descriptor carries kVersion in the layout's byte order.
Bytes versionNotes(const Layout &layout) {
  return note("Quillmark", 1,
              versionDescriptor(kVersion.FileVersionMS, kVersion.FileVersionLS, layout.bigEndian),
              layout.bigEndian);
}

// All four combinations of 32- or 64-bit class and little- or big-endian order.
TEST(ElfVersionNote, FoundInEveryClassAndByteOrder) {
  for (const Layout layout :
       {Layout{true, false}, Layout{true, true}, Layout{false, false}, Layout{false, true}}) {
    SCOPED_TRACE(testing::Message()
                 << "64-bit " << layout.is64 << " big-endian " << layout.bigEndian);
    const auto found = find(elfImage(layout, versionNotes(layout)));
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, kVersion);
  }
}

// Two GNU notes with descriptors of different sizes come first, so the reader must step over notes
// of varying length to reach the version.
TEST(ElfVersionNote, FoundAfterOtherNotes) {
  const Layout layout;
  Bytes notes = note("GNU", 1, Bytes(16, 0), false);
  for (const Bytes &more : {note("GNU", 3, Bytes(20, 0xAB), false), versionNotes(layout)})
    notes.insert(notes.end(), more.begin(), more.end());
  const auto found = find(elfImage(layout, notes));
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, kVersion);
}

// Built without a section table and with a note segment, so the note can only be reached through
// the program headers.
TEST(ElfVersionNote, FoundInNoteSegmentWithoutSectionTable) {
  const Layout layout;
  const auto found = find(elfImage(layout, versionNotes(layout), false, true));
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, kVersion);
}

// Only an exact name, type 1 and a full descriptor count: a changed letter, a prefix, another
// type, a 4-byte descriptor or no note each give nothing.
TEST(ElfVersionNote, OtherNotesAreNotVersions) {
  const Layout layout;
  const Bytes desc = versionDescriptor(1, 2, false);
  const struct {
    const char *what;
    Bytes notes;
  } cases[] = {
      {"other name", note("Quillmarx", 1, desc, false)},
      {"name prefix", note("Quill", 1, desc, false)},
      {"other type", note("Quillmark", 2, desc, false)},
      {"short descriptor", note("Quillmark", 1, Bytes(4, 1), false)},
      {"no notes", Bytes{}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(find(elfImage(layout, c.notes)));
  }
}

// Byte 4 of the ELF identification is the class and byte 5 the data encoding; setting them to 3
// and 0 makes the image unreadable, like empty or MZ input.
TEST(ElfVersionNote, FilesThatAreNoElfImagesHaveNone) {
  EXPECT_FALSE(find(Bytes{}));
  EXPECT_FALSE(find(Bytes{'M', 'Z', 0x90, 0, 3, 0, 0, 0}));
  Bytes badClass = elfImage(Layout{}, versionNotes(Layout{}));
  badClass[4] = 3;
  EXPECT_FALSE(find(badClass));
  Bytes badOrder = elfImage(Layout{}, versionNotes(Layout{}));
  badOrder[5] = 0;
  EXPECT_FALSE(find(badOrder));
}

TEST(ElfVersionNote, EveryCutOfTheFileStaysInsideIt) {
  for (const Layout layout : {Layout{true, false}, Layout{false, true}}) {
    const Bytes whole = elfImage(layout, versionNotes(layout));
    // Every length from zero up to one byte short of the whole image.
    for (std::size_t size = 0; size < whole.size(); ++size) {
      const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
      // The tables follow the notes, so no cut file has a readable section table; the check is
      // that nothing reads past its end (find() fails the test otherwise).
      find(cut);
    }
  }
}

// Each case overwrites one field of a valid 64-bit little-endian image with a value large enough
// that offset plus size wraps or passes the end. 0x28 and 0x3C are e_shoff and e_shnum, and 24 and
// 32 are sh_offset and sh_size within a section header.
TEST(ElfVersionNote, LengthsThatRunPastTheirAreaAreRejected) {
  const Layout layout;
  const std::size_t section = 64 + versionNotes(layout).size() + 64;
  const struct {
    const char *what;
    std::size_t at;
    std::uint64_t value;
    std::size_t size;
  } cases[] = {
      {"note name size", 64, 0xFFFFFFF0u, 4},
      {"note descriptor size", 68, 0xFFFFFFF0u, 4},
      {"section offset", section + 24, ~std::uint64_t{0} - 8, 8},
      {"section size", section + 32, ~std::uint64_t{0}, 8},
      {"section table offset", 0x28, ~std::uint64_t{0} - 100, 8},
      {"section count", 0x3C, 0xFFFF, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes image = elfImage(layout, versionNotes(layout), true, false);
    // The field is written little-endian to match the default layout.
    put(image, c.at, c.value, c.size, false);
    EXPECT_FALSE(find(image));
  }
}

// Each test gets its own folder, named from the random seed and the test name; TearDown removes it
// with everything inside.
class FileVersionFiles : public testing::Test {
protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("qm-fileversion-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Writes the bytes raw and returns the path as UTF-16, the form readFixedFileVersion takes.
  std::u16string write(const std::string &name, const Bytes &bytes) {
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path.u16string();
  }

  std::filesystem::path dir;
};

TEST_F(FileVersionFiles, ReadsTheNoteOfAProgramFile) {
  FixedFileVersion version;
  ASSERT_EQ(
      readFixedFileVersion(write("program", elfImage(Layout{}, versionNotes(Layout{}))), version),
      0u);
  EXPECT_EQ(version, kVersion);
}

// A missing file gives kErrorFileNotFound, while text and an ELF image without notes both give
// kErrorResourceTypeNotFound; none of them writes to version.
TEST_F(FileVersionFiles, FailuresLeaveTheVersionUntouched) {
  const FixedFileVersion before{0x00050006, 0x00070008};
  FixedFileVersion version = before;
  EXPECT_EQ(readFixedFileVersion((dir / "missing").u16string(), version), kErrorFileNotFound);
  EXPECT_EQ(version, before);
  EXPECT_EQ(readFixedFileVersion(write("text", Bytes{'h', 'e', 'l', 'l', 'o'}), version),
            kErrorResourceTypeNotFound);
  EXPECT_EQ(version, before);
  EXPECT_EQ(readFixedFileVersion(write("plain-elf", elfImage(Layout{}, Bytes{})), version),
            kErrorResourceTypeNotFound);
  EXPECT_EQ(version, before);
}

} // namespace
} // namespace quillmark::platform
