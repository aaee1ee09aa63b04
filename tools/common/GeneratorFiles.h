// The generator programs' files: the description read and the output written, failures thrown
// in the words the programs print.
#pragma once

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace quillmark {

inline std::ifstream openDescription(const char *path) {
  std::ifstream in(path);
  if (!in)
    throw std::runtime_error("cannot read the description");
  return in;
}

// The file replaced by bytes.
inline void writeOutput(const char *path, const std::vector<std::uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw std::runtime_error("cannot write the output");
}

} // namespace quillmark
