// The program's version record. On ELF systems it is a note in the program file (named
// "Quillmark", type 1, the fixed file version as descriptor) that the platform's version reader
// finds without running the program; on Windows the version resource holds it.
#include <cstdint>

#if !defined(_WIN32)

namespace {

struct VersionNote {
  std::uint32_t nameSize;
  std::uint32_t descriptorSize;
  std::uint32_t type;
  char name[12]; // "Quillmark" and its zero, padded to four bytes
  std::uint32_t fileVersionMS;
  std::uint32_t fileVersionLS;
};

// Section names starting with ".note" are made note sections by the assembler.
[[gnu::used, gnu::section(".note.quillmark.version"),
  gnu::aligned(4)]] const VersionNote versionNote = {
    10,
    8,
    1,
    "Quillmark",
    (std::uint32_t{QM_VERSION_MAJOR} << 16) | std::uint32_t{QM_VERSION_MINOR},
    (std::uint32_t{QM_VERSION_PATCH} << 16) | std::uint32_t{QM_VERSION_TWEAK},
};

} // namespace

#endif
