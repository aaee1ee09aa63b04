// Category and description texts of a record from its source's message modules.
#include "eventlog/MessageExpansion.h"

#include "eventlog/EventLogReader.h"

namespace quillmark {

// Without registry and message-module services there is nothing to expand from: both texts
// stay empty, so the read gives the category number and the trimmed insert text.
void ExpandMessageTexts(TEventLog &, const std::u16string &, std::uint32_t, std::uint16_t,
                        const std::u16string &, std::u16string &CategoryText,
                        std::u16string &DescriptionText) {
  CategoryText.clear();
  DescriptionText.clear();
}

} // namespace quillmark
