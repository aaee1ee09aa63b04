// Finds the version note of an ELF program file by walking its note sections or note segments.
#include "platform/posix/ElfVersionNote.h"

#include <array>
#include <cstring>
#include <vector>

namespace quillmark::platform {
namespace {

constexpr std::uint32_t kSectionTypeNote = 7; // SHT_NOTE
constexpr std::uint32_t kSegmentTypeNote = 4; // PT_NOTE
// Note areas larger than this are not program version notes; they are skipped unread.
constexpr std::uint64_t kMaxNoteArea = 1 << 20;
// A section or program header table with more entries than this is taken as malformed.
constexpr std::uint64_t kMaxTableEntries = 1 << 16;

// The fields of the ELF header this reader needs, for either class and byte order.
struct ElfLayout {
  bool is64 = false;
  bool bigEndian = false;
  std::uint64_t sectionTableOffset = 0;
  std::uint64_t sectionEntrySize = 0;
  std::uint64_t sectionCount = 0;
  std::uint64_t segmentTableOffset = 0;
  std::uint64_t segmentEntrySize = 0;
  std::uint64_t segmentCount = 0;
};

std::uint64_t decode(const std::uint8_t *bytes, std::size_t size, bool bigEndian) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t index = bigEndian ? i : size - 1 - i;
    value = (value << 8) | bytes[index];
  }
  return value;
}

// A bounds-checked view of the file through the caller's reader.
class ElfFile {
public:
  ElfFile(std::uint64_t size, const ReadBytesAt &read) : size_(size), read_(read) {}

  std::uint64_t size() const { return size_; }

  bool contains(std::uint64_t offset, std::uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }

  bool bytes(std::uint64_t offset, std::size_t length, std::uint8_t *out) const {
    return contains(offset, length) && read_(offset, length, out);
  }

  // An unsigned field of 2, 4 or 8 bytes in the file's byte order.
  bool field(std::uint64_t offset, std::size_t length, bool bigEndian, std::uint64_t &out) const {
    std::array<std::uint8_t, 8> raw{};
    if (length > raw.size() || !bytes(offset, length, raw.data()))
      return false;
    out = decode(raw.data(), length, bigEndian);
    return true;
  }

private:
  std::uint64_t size_;
  const ReadBytesAt &read_;
};

std::optional<ElfLayout> readLayout(const ElfFile &file) {
  std::array<std::uint8_t, 6> ident{};
  if (!file.bytes(0, ident.size(), ident.data()))
    return std::nullopt;
  if (ident[0] != 0x7F || ident[1] != 'E' || ident[2] != 'L' || ident[3] != 'F')
    return std::nullopt;
  ElfLayout layout;
  if (ident[4] != 1 && ident[4] != 2)
    return std::nullopt;
  if (ident[5] != 1 && ident[5] != 2)
    return std::nullopt;
  layout.is64 = ident[4] == 2;
  layout.bigEndian = ident[5] == 2;
  const bool be = layout.bigEndian;
  // Offsets of e_phoff, e_shoff, e_phentsize, e_phnum, e_shentsize, e_shnum per class.
  const std::size_t word = layout.is64 ? 8 : 4;
  const std::uint64_t phoff = layout.is64 ? 0x20 : 0x1C;
  const std::uint64_t shoff = layout.is64 ? 0x28 : 0x20;
  const std::uint64_t sizes = layout.is64 ? 0x36 : 0x2A;
  if (!file.field(phoff, word, be, layout.segmentTableOffset) ||
      !file.field(shoff, word, be, layout.sectionTableOffset) ||
      !file.field(sizes, 2, be, layout.segmentEntrySize) ||
      !file.field(sizes + 2, 2, be, layout.segmentCount) ||
      !file.field(sizes + 4, 2, be, layout.sectionEntrySize) ||
      !file.field(sizes + 6, 2, be, layout.sectionCount))
    return std::nullopt;
  // More sections than the header can count: the real number is in section 0's size field.
  if (layout.sectionTableOffset != 0 && layout.sectionCount == 0 &&
      layout.sectionEntrySize >= (layout.is64 ? 40u : 24u)) {
    const std::uint64_t sizeField = layout.sectionTableOffset + (layout.is64 ? 32 : 20);
    if (!file.field(sizeField, word, be, layout.sectionCount))
      return std::nullopt;
  }
  return layout;
}

// Walks the notes of one note area; the version note's descriptor when it is there.
std::optional<FixedFileVersion> scanNotes(const ElfFile &file, const ElfLayout &layout,
                                          std::uint64_t offset, std::uint64_t length,
                                          std::uint64_t alignment) {
  if (length == 0 || length > kMaxNoteArea || !file.contains(offset, length))
    return std::nullopt;
  std::vector<std::uint8_t> area(static_cast<std::size_t>(length));
  if (!file.bytes(offset, area.size(), area.data()))
    return std::nullopt;
  // Notes are aligned to 4 bytes, or to 8 in areas that say so.
  const std::size_t align = alignment == 8 ? 8 : 4;
  const auto padded = [align](std::uint64_t n) { return (n + align - 1) / align * align; };
  std::size_t at = 0;
  while (area.size() - at >= 12) {
    const std::uint64_t nameSize = decode(&area[at], 4, layout.bigEndian);
    const std::uint64_t descSize = decode(&area[at + 4], 4, layout.bigEndian);
    const std::uint64_t type = decode(&area[at + 8], 4, layout.bigEndian);
    const std::uint64_t left = area.size() - at - 12;
    const std::uint64_t nameSpan = padded(nameSize);
    if (nameSpan > left || descSize > left - nameSpan)
      return std::nullopt; // a note that runs past its area ends the walk
    const std::uint8_t *name = &area[at + 12];
    const std::uint8_t *desc = name + nameSpan;
    if (type == kVersionNoteType && nameSize == sizeof kVersionNoteName &&
        std::memcmp(name, kVersionNoteName, sizeof kVersionNoteName) == 0 &&
        descSize >= kVersionNoteSize) {
      FixedFileVersion version;
      version.FileVersionMS = static_cast<std::uint32_t>(decode(desc, 4, layout.bigEndian));
      version.FileVersionLS = static_cast<std::uint32_t>(decode(desc + 4, 4, layout.bigEndian));
      return version;
    }
    const std::uint64_t descSpan = padded(descSize);
    if (descSpan > left - nameSpan)
      return std::nullopt;
    at += static_cast<std::size_t>(12 + nameSpan + descSpan);
  }
  return std::nullopt;
}

// One entry of the section or program header table: its type, offset, size and alignment.
struct TableEntry {
  std::uint64_t type = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t alignment = 0;
};

std::optional<TableEntry> readSection(const ElfFile &file, const ElfLayout &layout,
                                      std::uint64_t at) {
  const bool be = layout.bigEndian;
  const std::size_t word = layout.is64 ? 8 : 4;
  TableEntry entry;
  const bool ok = layout.is64 ? file.field(at + 4, 4, be, entry.type) &&
                                    file.field(at + 24, word, be, entry.offset) &&
                                    file.field(at + 32, word, be, entry.size) &&
                                    file.field(at + 48, word, be, entry.alignment)
                              : file.field(at + 4, 4, be, entry.type) &&
                                    file.field(at + 16, word, be, entry.offset) &&
                                    file.field(at + 20, word, be, entry.size) &&
                                    file.field(at + 32, word, be, entry.alignment);
  if (!ok)
    return std::nullopt;
  return entry;
}

std::optional<TableEntry> readSegment(const ElfFile &file, const ElfLayout &layout,
                                      std::uint64_t at) {
  const bool be = layout.bigEndian;
  const std::size_t word = layout.is64 ? 8 : 4;
  TableEntry entry;
  const bool ok = layout.is64 ? file.field(at, 4, be, entry.type) &&
                                    file.field(at + 8, word, be, entry.offset) &&
                                    file.field(at + 32, word, be, entry.size) &&
                                    file.field(at + 48, word, be, entry.alignment)
                              : file.field(at, 4, be, entry.type) &&
                                    file.field(at + 4, word, be, entry.offset) &&
                                    file.field(at + 16, word, be, entry.size) &&
                                    file.field(at + 28, word, be, entry.alignment);
  if (!ok)
    return std::nullopt;
  return entry;
}

} // namespace

std::optional<FixedFileVersion> findElfVersionNote(std::uint64_t fileSize,
                                                   const ReadBytesAt &read) {
  const ElfFile file(fileSize, read);
  const std::optional<ElfLayout> layout = readLayout(file);
  if (!layout)
    return std::nullopt;

  const std::uint64_t minSection = layout->is64 ? 64 : 40;
  // Tables that start past the end of the file are malformed; checking it here keeps every
  // entry's offset below fileSize plus 2^32, far from overflow.
  if (layout->sectionTableOffset > fileSize || layout->segmentTableOffset > fileSize)
    return std::nullopt;
  const bool hasSections =
      layout->sectionTableOffset != 0 && layout->sectionCount != 0 &&
      layout->sectionEntrySize >= minSection && layout->sectionCount <= kMaxTableEntries &&
      file.contains(layout->sectionTableOffset, layout->sectionCount * layout->sectionEntrySize);
  if (hasSections) {
    for (std::uint64_t i = 0; i < layout->sectionCount; ++i) {
      const std::uint64_t at = layout->sectionTableOffset + i * layout->sectionEntrySize;
      const std::optional<TableEntry> section = readSection(file, *layout, at);
      if (!section)
        return std::nullopt;
      if (section->type != kSectionTypeNote)
        continue;
      if (auto version =
              scanNotes(file, *layout, section->offset, section->size, section->alignment))
        return version;
    }
    return std::nullopt;
  }

  const std::uint64_t minSegment = layout->is64 ? 56 : 32;
  if (layout->segmentTableOffset == 0 || layout->segmentEntrySize < minSegment ||
      layout->segmentCount > kMaxTableEntries ||
      !file.contains(layout->segmentTableOffset, layout->segmentCount * layout->segmentEntrySize))
    return std::nullopt;
  for (std::uint64_t i = 0; i < layout->segmentCount; ++i) {
    const std::uint64_t at = layout->segmentTableOffset + i * layout->segmentEntrySize;
    const std::optional<TableEntry> segment = readSegment(file, *layout, at);
    if (!segment)
      return std::nullopt;
    if (segment->type != kSegmentTypeNote)
      continue;
    if (auto version = scanNotes(file, *layout, segment->offset, segment->size, segment->alignment))
      return version;
  }
  return std::nullopt;
}

} // namespace quillmark::platform
