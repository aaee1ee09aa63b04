// What a grid row filled from an event record keeps of it beyond its eight cells.
#pragma once

#include <cstdint>
#include <vector>

namespace quillmark {

struct RecordDetails {
  std::uint32_t recordNumber = 0;
  std::uint16_t qualifiers = 0; // the high 16 bits of the stored event identifier
  std::vector<std::uint8_t> data;

  bool operator==(const RecordDetails &) const = default;
};

} // namespace quillmark
