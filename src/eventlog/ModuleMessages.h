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
// not exist, cannot be loaded or lacks the message. A long message comes back whole. When
// Unavailable is given, it tells whether the module did not exist or could not be loaded.
std::u16string FormatModuleMessage(Platform &platform, const std::u16string &ModuleFile,
                                   std::uint32_t MessageID, bool *Unavailable = nullptr);

// The most units a filled-in message keeps: a template may repeat a long insert thousands of
// times. A longer text is cut there and kDescriptionCutMarker appended.
inline constexpr std::size_t kMaxDescriptionUnits = std::size_t{1} << 20;
inline constexpr std::u16string_view kDescriptionCutMarker = u"\u2026 [cut at 1048576 characters]";

// Message with its placeholders %1 to %99 (whole numbers, every occurrence, one pass) replaced
// by the insert strings as stored, a format suffix !...! after a replaced placeholder dropped;
// placeholders above the number of strings stay. Then every CR LF CR LF becomes CR LF. An empty
// Message gives the insert text (the strings joined by CR).
std::u16string SubstituteInserts(const std::u16string &Message,
                                 const std::vector<std::u16string_view> &InsertStrings);

// Every CR LF CR LF replaced by CR LF, left to right without overlap, in one pass.
void FoldDoubleBreaks(std::u16string &Text);

// A message read once for its placeholders, so that filling it in record after record needs no
// new search. FillTemplate gives what SubstituteInserts gives for the message.
struct MessageTemplate {
  struct Piece {
    std::size_t Start;        // in Text
    std::size_t Length;       // of the literal text, or of the placeholder without its suffix
    std::size_t Number;       // 0 for literal text, else the placeholder's number
    std::size_t SuffixLength; // of the !...! after the placeholder
  };
  explicit MessageTemplate(std::u16string message);

  std::u16string Text;
  std::vector<Piece> Pieces;
  bool Simple = true; // false when only SubstituteInserts itself gives the right text
};

std::u16string FillTemplate(const MessageTemplate &Template,
                            const std::vector<std::u16string_view> &InsertStrings);

} // namespace quillmark
