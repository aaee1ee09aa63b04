// Category and description texts of a record from its source's message modules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

class TEventLog;

// Category and description texts for one record; either may come back empty. InsertStrings are
// the record's insert strings as stored.
void ExpandMessageTexts(TEventLog &Reader, const std::u16string &Source, std::uint32_t EventID,
                        std::uint16_t CategoryNumber,
                        const std::vector<std::u16string_view> &InsertStrings,
                        std::u16string &CategoryText, std::u16string &DescriptionText);

} // namespace quillmark
