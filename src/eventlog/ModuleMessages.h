// Module lists cut into paths, messages fetched from one module, and placeholders filled in.
#pragma once

#include "platform/Platform.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// Text cut at every Delimiter: n occurrences give n + 1 items, empty ones included.
std::vector<std::u16string> SplitAtDelimiter(const std::u16string &Text,
                                             const std::u16string &Delimiter);

// A module list cut at ";" (strictly: items are not trimmed) with the double quote as quote
// character; an empty list gives no paths.
std::vector<std::u16string> CutModuleList(const std::u16string &List);

// Message MessageID of the module at ModuleFile in the user's language (the module's table
// first, then the system's), trimmed, with its inserts left in place; empty when the file does
// not exist, cannot be loaded or lacks the message. A long message comes back whole.
std::u16string FormatModuleMessage(Platform &APlatform, const std::u16string &ModuleFile,
                                   std::uint32_t MessageID);

// Message with its placeholders %1 to %99 (whole numbers, every occurrence, one pass) replaced
// by the insert strings as stored, a format suffix !...! after a replaced placeholder dropped;
// placeholders above the number of strings stay. Then every CR LF CR LF becomes CR LF. An empty
// Message gives the insert text (the strings joined by CR).
std::u16string SubstituteInserts(const std::u16string &Message,
                                 const std::vector<std::u16string_view> &InsertStrings);

} // namespace quillmark
