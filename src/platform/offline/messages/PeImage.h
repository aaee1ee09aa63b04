// Reads the resource directory of a PE image file (32- or 64-bit) without running anything.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quillmark {

inline constexpr std::uint32_t kResourceTypeMessageTable = 11;

// Every offset is checked against the bytes: a malformed image yields nothing, never a read
// outside them.
class PeImage {
public:
  struct Resource {
    std::uint16_t language = 0;
    std::span<const std::uint8_t> data;
  };

  // nullopt when the bytes are not a PE image. The image refers to bytes, which must outlive it.
  static std::optional<PeImage> parse(std::span<const std::uint8_t> bytes);

  // The language versions of resource type/name (numeric identifiers), in directory order; empty
  // with error 1813 (no such type), 1814 (no such name) or 15100 (no usable language entry).
  std::vector<Resource> resources(std::uint32_t type, std::uint32_t name,
                                  std::uint32_t &error) const;
  // The same for a type known by its name (such as WEVT_TEMPLATE), compared without regard to
  // case as the resource compiler stores it in capitals.
  std::vector<Resource> resources(std::u16string_view typeName, std::uint32_t name,
                                  std::uint32_t &error) const;

  bool is64Bit() const { return is64Bit_; }

private:
  struct Section {
    std::uint32_t virtualAddress = 0;
    std::uint32_t virtualSize = 0;
    std::uint32_t rawSize = 0;
    std::uint32_t rawOffset = 0;
  };
  struct DirectoryEntry {
    std::uint32_t id = 0;
    bool named = false;
    bool subdirectory = false;
    std::uint32_t offset = 0;
  };

  // The first section whose virtual extent (the larger of its virtual and raw sizes) holds rva.
  const Section *sectionHolding(std::uint32_t rva) const;
  std::optional<std::span<const std::uint8_t>> rvaSpan(std::uint32_t rva, std::uint32_t size) const;
  std::optional<std::vector<DirectoryEntry>> directory(std::uint32_t offset) const;
  // The root directory, whose entries are the resource types; error is set for a type not found.
  std::optional<std::vector<DirectoryEntry>> typeDirectory(std::uint32_t &error) const;
  // The entry with a numeric identifier that leads to a further directory, or nullptr.
  static const DirectoryEntry *subdirectoryWithId(const std::vector<DirectoryEntry> &entries,
                                                  std::uint32_t id);
  // Whether a named entry's name (a counted UTF-16 text in the resource area) is name.
  bool entryNamed(const DirectoryEntry &entry, std::u16string_view name) const;
  std::vector<Resource> languagesOf(const DirectoryEntry &typeEntry, std::uint32_t name,
                                    std::uint32_t &error) const;

  std::span<const std::uint8_t> bytes_;
  std::vector<Section> sections_;
  std::uint32_t headersSize_ = 0;
  std::span<const std::uint8_t> resourceArea_; // from the resource directory to its section's end
  bool is64Bit_ = false;
};

} // namespace quillmark
