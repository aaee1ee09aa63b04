// Category and description texts of a record from its source's message modules.
#pragma once

#include "platform/RecordProvider.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

class TEventLog;

// Category and description texts for one record; either may come back empty. InsertStrings are
// the record's insert strings as stored. Provider is the provider of a modern event, when the
// record carries one: its manifest's messages are tried before the source's modules.
void ExpandMessageTexts(TEventLog &Reader, const std::u16string &Source, std::uint32_t EventID,
                        std::uint16_t CategoryNumber,
                        const std::vector<std::u16string_view> &InsertStrings,
                        std::u16string &CategoryText, std::u16string &DescriptionText,
                        const RecordProvider *Provider = nullptr);

} // namespace quillmark
