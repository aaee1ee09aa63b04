// Category and description texts of a record from its source's message modules.
#pragma once

#include <cstdint>
#include <string>

namespace quillmark {

class TEventLog;

// Category and description texts for one record; either may come back empty.
void ExpandMessageTexts(TEventLog &Reader, const std::u16string &Source, std::uint32_t EventID,
                        std::uint16_t CategoryNumber, const std::u16string &InsertText,
                        std::u16string &CategoryText, std::u16string &DescriptionText);

} // namespace quillmark
