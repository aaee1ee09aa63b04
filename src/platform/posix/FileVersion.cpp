// The offline platform's version reader: the version note of an ELF program file.
#include "platform/HostIdentity.h"
#include "platform/posix/ElfVersionNote.h"

#include <fstream>
#include <string>

namespace quillmark::platform {
namespace {

// File names reach the file system as UTF-8; unpaired surrogates become U+FFFD.
std::string toFileSystemName(const std::u16string &name) {
  // Decodes UTF-16 one unit at a time and encodes each code point in one to four UTF-8 bytes; a
  // high surrogate joins only a low one directly after it. The reserve is a lower bound, since
  // every unit yields at least one byte.
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    char32_t c = name[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
        name[i + 1] <= 0xDFFF) {
      // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the loop skips
      // the low unit.
      c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    // Limits of 0x80, 0x800 and 0x10000 choose one, two, three or four bytes.
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

} // namespace

// The parameters keep the names of the platform contract (HostIdentity.h).
// NOLINTNEXTLINE(readability-identifier-naming)
std::uint32_t readFixedFileVersion(const std::u16string &FileName, FixedFileVersion &Version) {
  // Opening at the end lets tellg give the file's size without a separate seek.
  std::ifstream file(toFileSystemName(FileName), std::ios::binary | std::ios::ate);
  if (!file)
    return kErrorFileNotFound;
  const std::streamoff end = file.tellg();
  if (end < 0)
    return kErrorFileNotFound;
  // clear() drops the eof and fail flags an earlier short read left, so that seekg works again. A
  // read that ends exactly at end of file sets eof, so the full gcount also counts as success.
  const ReadBytesAt read = [&file](std::uint64_t offset, std::size_t size, std::uint8_t *out) {
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(reinterpret_cast<char *>(out), static_cast<std::streamsize>(size));
    return file.good() || static_cast<std::size_t>(file.gcount()) == size;
  };
  const std::optional<FixedFileVersion> found =
      findElfVersionNote(static_cast<std::uint64_t>(end), read);
  // A readable file without a usable note reports a missing resource type, not a missing file.
  if (!found)
    return kErrorResourceTypeNotFound;
  // Version is written only on success and is left untouched on every error.
  Version = *found;
  return 0;
}

} // namespace quillmark::platform
