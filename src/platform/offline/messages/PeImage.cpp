// Reads the section table and resource tree of a PE image, every offset checked against its bytes.
#include "platform/offline/messages/PeImage.h"

#include "platform/AsciiCase.h"
#include "platform/ErrorCodes.h"
#include "platform/LittleEndian.h"
#include "platform/offline/messages/PeLayout.h"

#include <algorithm>

namespace quillmark {

namespace {

// Index 2 in the optional header's data directory array is the resource directory.
constexpr std::uint32_t kResourceDirectoryIndex = 2;
// A real image has at most 96 sections; more means a broken header.
constexpr std::uint16_t kMaxSections = 96;

} // namespace

std::optional<PeImage> PeImage::parse(std::span<const std::uint8_t> bytes) {
  // Requires at least the 64-byte DOS header and its "MZ"; peOffset then lies within what was
  // checked.
  if (bytes.size() < pedos::size || bytes[0] != 'M' || bytes[1] != 'Z') {
    return std::nullopt;
  }
  const auto peOffset = le::u32(bytes, pedos::peOffset);
  if (!peOffset) {
    return std::nullopt;
  }
  const std::uint64_t pe = *peOffset;
  // pe + 24 covers the 4-byte signature and the 20-byte file header that follow.
  if (pe + 24 > bytes.size() || bytes[pe] != 'P' || bytes[pe + 1] != 'E' || bytes[pe + 2] != 0 ||
      bytes[pe + 3] != 0) {
    return std::nullopt;
  }
  const std::uint64_t coff = pe + peSignatureSize;
  const auto sectionCount = le::u16(bytes, coff + pefile::sectionCount);
  const auto optionalSize = le::u16(bytes, coff + pefile::optionalHeaderSize);
  // Later header reads that fall outside the bytes give no value, and the image is rejected rather
  // than read past the end.
  if (!sectionCount || !optionalSize || *sectionCount > kMaxSections) {
    return std::nullopt;
  }
  const std::uint64_t opt = coff + pefile::size;
  const auto magic = le::u16(bytes, opt + peoptional::magic);
  if (!magic || (*magic != peoptional::magic32 && *magic != peoptional::magic64)) {
    return std::nullopt;
  }
  PeImage image;
  image.bytes_ = bytes;
  // The magic decides where the directory count and directories lie: at 92/96 in the 32-bit form,
  // at 108/112 in the 64-bit form.
  image.is64Bit_ = *magic == peoptional::magic64;
  const std::uint64_t countAt =
      opt + (image.is64Bit_ ? peoptional::directoryCount64 : peoptional::directoryCount32);
  const std::uint64_t directoriesAt =
      opt + (image.is64Bit_ ? peoptional::directories64 : peoptional::directories32);
  const auto headersSize = le::u32(bytes, opt + peoptional::headersSize);
  const auto directoryCount = le::u32(bytes, countAt);
  if (!headersSize || !directoryCount) {
    return std::nullopt;
  }
  image.headersSize_ = *headersSize;
  // Section headers follow the optional header, whatever size that header declares. Each is 40
  // bytes, and any unreadable field rejects the whole image.
  const std::uint64_t sectionsAt = opt + *optionalSize;
  for (std::uint16_t i = 0; i < *sectionCount; ++i) {
    const std::uint64_t s = sectionsAt + std::uint64_t{pesection::size} * i;
    const auto virtualSize = le::u32(bytes, s + pesection::virtualSize);
    const auto virtualAddress = le::u32(bytes, s + pesection::virtualAddress);
    const auto rawSize = le::u32(bytes, s + pesection::rawSize);
    const auto rawOffset = le::u32(bytes, s + pesection::rawOffset);
    if (!virtualSize || !virtualAddress || !rawSize || !rawOffset) {
      return std::nullopt;
    }
    image.sections_.push_back(Section{*virtualAddress, *virtualSize, *rawSize, *rawOffset});
  }
  // The resource directory must lie inside the optional header that announces it.
  if (*directoryCount > kResourceDirectoryIndex &&
      directoriesAt + peoptional::directorySize * (kResourceDirectoryIndex + 1) <=
          opt + *optionalSize) {
    const auto rva =
        le::u32(bytes, directoriesAt + peoptional::directorySize * kResourceDirectoryIndex);
    const auto size =
        le::u32(bytes, directoriesAt + peoptional::directorySize * kResourceDirectoryIndex + 4);
    // A zero address or size means no resources. The image is still returned, with an empty
    // resourceArea_, so later lookups report type-not-found.
    if (rva && size && *rva != 0 && *size != 0) {
      // Offsets inside the tree are relative to its start and may reach to its section's end.
      if (const Section *section = image.sectionHolding(*rva)) {
        // Example: a section at VA 0x3000 with raw offset 0x1400 and raw size 0x800, and an rva of
        // 0x3010. Then delta is 0x10, start is 0x1410, and the area runs to min(0x1C00, file
        // size).
        const std::uint64_t delta = *rva - section->virtualAddress;
        const std::uint64_t start = static_cast<std::uint64_t>(section->rawOffset) + delta;
        const std::uint64_t end = std::min<std::uint64_t>(
            static_cast<std::uint64_t>(section->rawOffset) + section->rawSize, bytes.size());
        // Rejects an rva that falls in the section's virtual-only tail, where no file bytes back
        // it.
        if (delta < section->rawSize && start < end) {
          image.resourceArea_ = bytes.subspan(start, end - start);
        }
      }
    }
  }
  return image;
}

const PeImage::Section *PeImage::sectionHolding(std::uint32_t rva) const {
  for (const Section &section : sections_) {
    // The sum is taken in 64 bits, so a section near the top of the address space cannot wrap
    // around.
    const std::uint64_t extent = std::max(section.virtualSize, section.rawSize);
    if (rva >= section.virtualAddress && rva < section.virtualAddress + extent) {
      return &section;
    }
  }
  return nullptr;
}

// The data must fit within both the section's raw bytes and the file. An rva outside every section
// but below headersSize maps to the same file offset.
std::optional<std::span<const std::uint8_t>> PeImage::rvaSpan(std::uint32_t rva,
                                                              std::uint32_t size) const {
  if (const Section *section = sectionHolding(rva)) {
    const std::uint64_t delta = rva - section->virtualAddress;
    if (delta + size > section->rawSize) {
      return std::nullopt;
    }
    const std::uint64_t start = section->rawOffset + delta;
    if (start + size > bytes_.size()) {
      return std::nullopt;
    }
    return bytes_.subspan(start, size);
  }
  if (rva < headersSize_ && static_cast<std::uint64_t>(rva) + size <= bytes_.size()) {
    return bytes_.subspan(rva, size);
  }
  return std::nullopt;
}

std::optional<std::vector<PeImage::DirectoryEntry>> PeImage::directory(std::uint32_t offset) const {
  const auto named = le::u16(resourceArea_, offset + std::uint64_t{peresource::namedCount});
  const auto ids = le::u16(resourceArea_, offset + std::uint64_t{peresource::idCount});
  if (!named || !ids) {
    return std::nullopt;
  }
  const std::uint64_t count = static_cast<std::uint64_t>(*named) + *ids;
  const std::uint64_t first = offset + std::uint64_t{peresource::entries};
  if (first + count * peresource::entrySize > resourceArea_.size()) {
    return std::nullopt;
  }
  std::vector<DirectoryEntry> entries;
  entries.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint32_t nameField = *le::u32(resourceArea_, first + i * peresource::entrySize);
    const std::uint32_t dataField = *le::u32(resourceArea_, first + i * peresource::entrySize + 4);
    // The high bit of the name field marks a named entry; the high bit of the data field marks a
    // subdirectory. The low 31 bits are the id (or name offset) and the target offset.
    entries.push_back(DirectoryEntry{nameField & 0x7FFFFFFFu, (nameField & 0x80000000u) != 0,
                                     (dataField & 0x80000000u) != 0, dataField & 0x7FFFFFFFu});
  }
  return entries;
}

bool PeImage::entryNamed(const DirectoryEntry &entry, std::u16string_view name) const {
  // For a named entry, id is the offset of a counted string: a 16-bit length, then that many
  // UTF-16 units. Only ASCII letters are compared without regard to case.
  const auto length = le::u16(resourceArea_, entry.id + 0ull);
  if (!length || *length != name.size() ||
      entry.id + 2ull + 2ull * *length > resourceArea_.size()) {
    return false;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (ascii::upper(static_cast<char16_t>(*le::u16(resourceArea_, entry.id + 2ull + 2 * i))) !=
        ascii::upper(name[i])) {
      return false;
    }
  }
  return true;
}

const PeImage::DirectoryEntry *
PeImage::subdirectoryWithId(const std::vector<DirectoryEntry> &entries, std::uint32_t id) {
  for (const auto &entry : entries) {
    // Named entries and leaf entries are skipped, even when their low bits equal id.
    if (!entry.named && entry.id == id && entry.subdirectory) {
      return &entry;
    }
  }
  return nullptr;
}

std::optional<std::vector<PeImage::DirectoryEntry>>
PeImage::typeDirectory(std::uint32_t &error) const {
  // The error is set first, so it still reads type-not-found when the tree is empty or the type is
  // missing.
  error = kErrorResourceTypeNotFound;
  if (resourceArea_.empty()) {
    return std::nullopt;
  }
  return directory(0);
}

std::vector<PeImage::Resource> PeImage::resources(std::uint32_t type, std::uint32_t name,
                                                  std::uint32_t &error) const {
  const auto types = typeDirectory(error);
  const DirectoryEntry *typeEntry = types ? subdirectoryWithId(*types, type) : nullptr;
  return typeEntry != nullptr ? languagesOf(*typeEntry, name, error) : std::vector<Resource>();
}

// Returns the first named type subdirectory whose name matches.
std::vector<PeImage::Resource> PeImage::resources(std::u16string_view typeName, std::uint32_t name,
                                                  std::uint32_t &error) const {
  const auto types = typeDirectory(error);
  if (types) {
    for (const auto &entry : *types) {
      if (entry.named && entry.subdirectory && entryNamed(entry, typeName)) {
        return languagesOf(entry, name, error);
      }
    }
  }
  return {};
}

// Walks type → name → language. The error advances from name-not-found to language-not-found, and
// becomes success only if at least one language version is returned.
std::vector<PeImage::Resource> PeImage::languagesOf(const DirectoryEntry &typeEntry,
                                                    std::uint32_t name,
                                                    std::uint32_t &error) const {
  std::vector<Resource> found;
  error = kErrorResourceNameNotFound;
  const auto names = directory(typeEntry.offset);
  if (!names) {
    return found;
  }
  const DirectoryEntry *nameEntry = subdirectoryWithId(*names, name);
  if (nameEntry == nullptr) {
    return found;
  }
  error = kErrorResourceLangNotFound;
  const auto languages = directory(nameEntry->offset);
  if (!languages) {
    return found;
  }
  for (const auto &entry : *languages) {
    // Only numeric leaf entries whose id fits in 16 bits are taken as languages.
    if (entry.named || entry.subdirectory || entry.id > 0xFFFF) {
      continue;
    }
    // A leaf holds its data's rva and size. A broken leaf is skipped rather than failing its
    // sibling languages.
    const auto rva = le::u32(resourceArea_, entry.offset + 0ull);
    const auto size = le::u32(resourceArea_, entry.offset + 4ull);
    if (!rva || !size) {
      continue;
    }
    const auto data = rvaSpan(*rva, *size);
    if (!data) {
      continue;
    }
    found.push_back(Resource{static_cast<std::uint16_t>(entry.id), *data});
  }
  if (!found.empty()) {
    error = kErrorSuccess;
  }
  return found;
}

} // namespace quillmark
