// Fuzzes the version note reader with arbitrary files: it must never read outside them.
#include "platform/posix/ElfVersionNote.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const quillmark::platform::ReadBytesAt read =
      [data, size](std::uint64_t offset, std::size_t length, std::uint8_t *out) {
        if (offset > size || length > size - offset)
          std::abort(); // the reader promised to check every range first
        std::memcpy(out, data + offset, length);
        return true;
      };
  quillmark::platform::findElfVersionNote(size, read);
  return 0;
}
