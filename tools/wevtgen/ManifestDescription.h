// A readable description of a provider module: its manifest and the message texts it names.
#pragma once

#include "ManifestWriter.h"

#include <istream>
#include <string>
#include <vector>

namespace quillmark {

// Line-based text; "#" starts a comment. A provider runs from "provider NAME {GUID}" to "end":
//   message N                     the provider's own message
//   channel ID NAME [message N]   also level, task, opcode; keyword MASK NAME [message N]
//   event ID VERSION [message N] [level N] [task N] [opcode N] [keywords N] [channel N]
// Outside a provider, "text N TEXT" is the message text N of the module's message table, in the
// notation of message definitions (%1, %n, %%5 ...); it is stored ending in CR LF, as the message
// compiler stores it. Texts are UTF-8. Numbers may be hexadecimal (0x...).
struct ManifestDescription {
  ManifestSpec manifest;
  std::vector<std::pair<std::uint32_t, std::string>> texts;
};

// Throws std::runtime_error naming the line for anything it does not understand.
ManifestDescription parseManifestDescription(std::istream &in);

// The texts as the bytes of an RT_MESSAGETABLE resource (UTF-16 entries, blocks of consecutive
// identifiers).
std::vector<std::uint8_t> messageTableBytes(const ManifestDescription &description);

} // namespace quillmark
