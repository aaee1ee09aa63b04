// The version note reader on ELF images made in memory: both classes and byte orders, notes in
// sections and segments, and malformed or cut files.
#include "platform/offline/ElfVersionNote.h"
#include "platform/HostIdentity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quillmark::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Selects the ELF class and byte order an image is built with; the default is 64-bit
// little-endian.
struct Layout {
  bool is64 = true;
  bool bigEndian = false;
};

// Writes the low size bytes of value at at, lowest byte first or, for big-endian, highest first,
// growing out if the field runs past its end; value 0x0102 with size 2 big-endian gives 01 02.
void put(Bytes &out, std::size_t at, std::uint64_t value, std::size_t size, bool bigEndian) {
  if (out.size() < at + size)
    out.resize(at + size);
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t shift = 8 * (bigEndian ? size - 1 - i : i);
    out[at + i] = static_cast<std::uint8_t>(value >> shift);
  }
}

// One note: name (with its zero), type, descriptor, each part padded to four bytes.
Bytes note(const std::string &name, std::uint32_t type, const Bytes &desc, bool bigEndian) {
  Bytes out;
  // The name size counts the terminating zero: "Quillmark" gives 10, padded to 12, so a version
  // note is 12 header bytes, 12 name bytes and 8 descriptor bytes, 32 in all.
  const auto nameSize = static_cast<std::uint32_t>(name.size() + 1);
  put(out, 0, nameSize, 4, bigEndian);
  put(out, 4, desc.size(), 4, bigEndian);
  put(out, 8, type, 4, bigEndian);
  out.insert(out.end(), name.begin(), name.end());
  out.push_back(0);
  while (out.size() % 4)
    out.push_back(0);
  out.insert(out.end(), desc.begin(), desc.end());
  while (out.size() % 4)
    out.push_back(0);
  return out;
}

// The descriptor holds the most significant version word, then the least significant one, each
// four bytes in the image's byte order.
Bytes versionDescriptor(std::uint32_t ms, std::uint32_t ls, bool bigEndian) {
  Bytes desc;
  put(desc, 0, ms, 4, bigEndian);
  put(desc, 4, ls, 4, bigEndian);
  return desc;
}

// An ELF image holding the notes in one note section and one note segment (either left out
// on request): header, notes, section table (a null entry and the note entry), program table.
Bytes elfImage(const Layout &layout, const Bytes &notes, bool withSections = true,
               bool withSegment = true) {
  const bool be = layout.bigEndian;
  const std::size_t word = layout.is64 ? 8 : 4;
  const std::size_t headerSize = layout.is64 ? 64 : 52;
  const std::size_t sectionSize = layout.is64 ? 64 : 40;
  const std::size_t segmentSize = layout.is64 ? 56 : 32;
  Bytes out(headerSize, 0);
  out[0] = 0x7F;
  out[1] = 'E';
  out[2] = 'L';
  out[3] = 'F';
  out[4] = layout.is64 ? 2 : 1;
  out[5] = be ? 2 : 1;
  out[6] = 1;
  const std::size_t notesAt = headerSize;
  out.insert(out.end(), notes.begin(), notes.end());
  // The notes sit right after the 64- or 52-byte header and the section table follows them; its
  // first entry stays all zero as the null section, the second describes the notes.
  const std::size_t sectionsAt = out.size();
  if (withSections) {
    out.resize(sectionsAt + 2 * sectionSize, 0);
    const std::size_t entry = sectionsAt + sectionSize;
    // Note section entry: type at +4, then file offset, size and four-byte alignment at the
    // positions of the chosen class.
    put(out, entry + 4, 7, 4, be); // SHT_NOTE
    put(out, entry + (layout.is64 ? 24 : 16), notesAt, word, be);
    put(out, entry + (layout.is64 ? 32 : 20), notes.size(), word, be);
    put(out, entry + (layout.is64 ? 48 : 32), 4, word, be);
  }
  const std::size_t segmentsAt = out.size();
  if (withSegment) {
    out.resize(segmentsAt + segmentSize, 0);
    // Note program header: type at +0, then file offset, file size and alignment, placed per class
    // because the two classes order these fields differently.
    put(out, segmentsAt, 4, 4, be); // PT_NOTE
    put(out, segmentsAt + (layout.is64 ? 8 : 4), notesAt, word, be);
    put(out, segmentsAt + (layout.is64 ? 32 : 16), notes.size(), word, be);
    put(out, segmentsAt + (layout.is64 ? 48 : 28), 4, word, be);
  }
  // Header fields for the program table offset, the section table offset and, from sizes on, entry
  // size and count of each table; a table left out gets offset 0 and count 0.
  const std::size_t phoff = layout.is64 ? 0x20 : 0x1C;
  const std::size_t shoff = layout.is64 ? 0x28 : 0x20;
  const std::size_t sizes = layout.is64 ? 0x36 : 0x2A;
  put(out, phoff, withSegment ? segmentsAt : 0, word, be);
  put(out, shoff, withSections ? sectionsAt : 0, word, be);
  put(out, sizes, segmentSize, 2, be);
  put(out, sizes + 2, withSegment ? 1 : 0, 2, be);
  put(out, sizes + 4, sectionSize, 2, be);
  put(out, sizes + 6, withSections ? 2 : 0, 2, be);
  return out;
}

// Serves each read from the image; a read reaching outside it records a test failure instead of
// copying, so an out-of-range read shows up in the test that caused it.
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

// Each word packs two 16-bit parts: the most significant word holds 2 and 10, the least
// significant 3 and 7.
constexpr FixedFileVersion kVersion{(2u << 16) | 10u, (3u << 16) | 7u};

Bytes versionNotes(const Layout &layout) {
  return note("Quillmark", 1,
              versionDescriptor(kVersion.FileVersionMS, kVersion.FileVersionLS, layout.bigEndian),
              layout.bigEndian);
}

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

TEST(ElfVersionNote, FoundAfterOtherNotes) {
  const Layout layout;
  // The reader must step over notes of another name and type by their padded sizes, 12 header, 4
  // name and 16 or 20 descriptor bytes, 32 and 36 in all, before the version note.
  Bytes notes = note("GNU", 1, Bytes(16, 0), false);
  for (const Bytes &more : {note("GNU", 3, Bytes(20, 0xAB), false), versionNotes(layout)})
    notes.insert(notes.end(), more.begin(), more.end());
  const auto found = find(elfImage(layout, notes));
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, kVersion);
}

TEST(ElfVersionNote, FoundInNoteSegmentWithoutSectionTable) {
  const Layout layout;
  // Only the program table is present, so the note must be found through the segment.
  const auto found = find(elfImage(layout, versionNotes(layout), false, true));
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, kVersion);
}

TEST(ElfVersionNote, OtherNotesAreNotVersions) {
  const Layout layout;
  const Bytes desc = versionDescriptor(1, 2, false);
  // Each case changes one thing about an otherwise matching note: a same-length name, a shorter
  // prefix name, type 2, a four-byte descriptor, or no note at all.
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

TEST(ElfVersionNote, FilesThatAreNoElfImagesHaveNone) {
  EXPECT_FALSE(find(Bytes{}));
  EXPECT_FALSE(find(Bytes{'M', 'Z', 0x90, 0, 3, 0, 0, 0}));
  Bytes badClass = elfImage(Layout{}, versionNotes(Layout{}));
  // Class 3 and data encoding 0 are neither value elfImage writes, so the identification bytes
  // alone must end the search.
  badClass[4] = 3;
  EXPECT_FALSE(find(badClass));
  Bytes badOrder = elfImage(Layout{}, versionNotes(Layout{}));
  badOrder[5] = 0;
  EXPECT_FALSE(find(badOrder));
}

TEST(ElfVersionNote, EveryCutOfTheFileStaysInsideIt) {
  for (const Layout layout : {Layout{true, false}, Layout{false, true}}) {
    const Bytes whole = elfImage(layout, versionNotes(layout));
    for (std::size_t size = 0; size < whole.size(); ++size) {
      const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
      // The tables follow the notes, so no cut file has a readable section table; the check is
      // that nothing reads past its end (find() fails the test otherwise).
      find(cut);
    }
  }
}

TEST(ElfVersionNote, LengthsThatRunPastTheirAreaAreRejected) {
  const Layout layout;
  // Offset of the note section entry: 64 header bytes, the 32-byte version note and the 64-byte
  // null entry give 160.
  const std::size_t section = 64 + versionNotes(layout).size() + 64;
  // Each case overwrites one little-endian field with a huge value or one whose sum with its
  // neighbour wraps: note name and descriptor sizes at 64 and 68, the entry's offset and size,
  // e_shoff at 0x28, e_shnum at 0x3C.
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
    // Built without the note segment, so the section table is the only way to the notes and each
    // damaged field must stop the search.
    Bytes image = elfImage(layout, versionNotes(layout), true, false);
    put(image, c.at, c.value, c.size, false);
    EXPECT_FALSE(find(image));
  }
}

class FileVersionFiles : public testing::Test {
protected:
  void SetUp() override {
    // The directory name joins the run's random seed and the test name, so tests never share a
    // directory.
    dir = std::filesystem::temp_directory_path() /
          ("qm-fileversion-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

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

TEST_F(FileVersionFiles, FailuresLeaveTheVersionUntouched) {
  const FixedFileVersion before{0x00050006, 0x00070008};
  FixedFileVersion version = before;
  // A missing file gets the file-not-found code; plain text and an ELF image without notes both
  // get the resource-type code.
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
