// The version record that a program file built for an ELF system carries: a note named
// "Quillmark" of type 1 whose descriptor is a fixed file version.
#pragma once

#include "platform/HostIdentity.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace quillmark::platform {

// The note's name and type, and its descriptor: FileVersionMS then FileVersionLS, each four
// bytes in the file's byte order.
inline constexpr char kVersionNoteName[] = "Quillmark";
inline constexpr std::uint32_t kVersionNoteType = 1;
inline constexpr std::uint32_t kVersionNoteSize = 8;

// Reads size bytes at offset of the file into out; false when they are not all there.
using ReadBytesAt = std::function<bool(std::uint64_t offset, std::size_t size, std::uint8_t *out)>;

// Finds the version note in an ELF file of fileSize bytes: in its note sections, or, when the
// file has no section table, in its note segments. Every offset and size the file states is
// checked against fileSize before it is used; anything malformed gives no version.
std::optional<FixedFileVersion> findElfVersionNote(std::uint64_t fileSize, const ReadBytesAt &read);

} // namespace quillmark::platform
