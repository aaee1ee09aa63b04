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
  ManifestContent manifest;
  std::vector<std::pair<std::uint32_t, std::string>> texts;
};

// Throws std::runtime_error naming the line for anything it does not understand.
ManifestDescription parseManifestDescription(std::istream &in);

// The texts as the bytes of an RT_MESSAGETABLE resource (UTF-16 entries, blocks of consecutive
// identifiers).
std::vector<std::uint8_t> messageTableBytes(const ManifestDescription &description);

// The resource configuration ("MUI" resource) of a language-neutral module whose message table
// lives in its en-US language file, as Windows' language-neutral files carry one: signature
// 0xFECDFECD, its size, version 1.0, file type 0x11 (language-neutral main file), the ultimate
// fallback location 1 (the language file), then the offsets and sizes of what it lists: the
// resource types kept in the language file (RT_MESSAGETABLE) and the fallback language's name.
std::vector<std::uint8_t> languageNeutralConfiguration();

} // namespace quillmark
