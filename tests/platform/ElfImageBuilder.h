// ELF program images made in memory, with notes in a note section and a note segment, for
// the tests of the version note reader and of the version texts built on it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillmark::test {

using Bytes = std::vector<std::uint8_t>;

struct Layout {
  bool is64 = true;
  bool bigEndian = false;
};

inline void put(Bytes &out, std::size_t at, std::uint64_t value, std::size_t size, bool bigEndian) {
  if (out.size() < at + size)
    out.resize(at + size);
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t shift = 8 * (bigEndian ? size - 1 - i : i);
    out[at + i] = static_cast<std::uint8_t>(value >> shift);
  }
}

// One note: name (with its zero), type, descriptor, each part padded to four bytes.
inline Bytes note(const std::string &name, std::uint32_t type, const Bytes &desc, bool bigEndian) {
  Bytes out;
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

inline Bytes versionDescriptor(std::uint32_t ms, std::uint32_t ls, bool bigEndian) {
  Bytes desc;
  put(desc, 0, ms, 4, bigEndian);
  put(desc, 4, ls, 4, bigEndian);
  return desc;
}

// An ELF image holding the notes in one note section and one note segment (either left out
// on request): header, notes, section table (a null entry and the note entry), program table.
inline Bytes elfImage(const Layout &layout, const Bytes &notes, bool withSections = true,
                      bool withSegment = true) {
  const bool be = layout.bigEndian;
  const std::size_t word = layout.is64 ? 8 : 4;
  const std::size_t headerSize = layout.is64 ? 64 : 52;
  const std::size_t sectionSize = layout.is64 ? 64 : 40;
  const std::size_t segmentSize = layout.is64 ? 56 : 32;
  // Laid out at its full size at once: every table's place is known before anything is written.
  const std::size_t notesAt = headerSize;
  const std::size_t sectionsAt = notesAt + notes.size();
  const std::size_t segmentsAt = sectionsAt + (withSections ? 2 * sectionSize : 0);
  Bytes out(segmentsAt + (withSegment ? segmentSize : 0), 0);
  out[0] = 0x7F;
  out[1] = 'E';
  out[2] = 'L';
  out[3] = 'F';
  out[4] = layout.is64 ? 2 : 1;
  out[5] = be ? 2 : 1;
  out[6] = 1;
  std::copy(notes.begin(), notes.end(), out.begin() + static_cast<std::ptrdiff_t>(notesAt));
  if (withSections) {
    const std::size_t entry = sectionsAt + sectionSize;
    put(out, entry + 4, 7, 4, be); // SHT_NOTE
    put(out, entry + (layout.is64 ? 24 : 16), notesAt, word, be);
    put(out, entry + (layout.is64 ? 32 : 20), notes.size(), word, be);
    put(out, entry + (layout.is64 ? 48 : 32), 4, word, be);
  }
  if (withSegment) {
    put(out, segmentsAt, 4, 4, be); // PT_NOTE
    put(out, segmentsAt + (layout.is64 ? 8 : 4), notesAt, word, be);
    put(out, segmentsAt + (layout.is64 ? 32 : 16), notes.size(), word, be);
    put(out, segmentsAt + (layout.is64 ? 48 : 28), 4, word, be);
  }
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

// An image whose version note holds the fixed file version ms, ls.
inline Bytes elfImageWithVersion(std::uint32_t ms, std::uint32_t ls, Layout layout = {}) {
  return elfImage(
      layout, note("Quillmark", 1, versionDescriptor(ms, ls, layout.bigEndian), layout.bigEndian));
}

} // namespace quillmark::test
