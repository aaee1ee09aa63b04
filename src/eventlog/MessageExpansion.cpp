// Category and description texts of a record, through the reader's expander.
#include "eventlog/MessageExpansion.h"

#include "eventlog/EventLogReader.h"

namespace quillmark {

void ExpandMessageTexts(TEventLog &Reader, const std::u16string &Source, std::uint32_t EventID,
                        std::uint16_t CategoryNumber,
                        const std::vector<std::u16string_view> &InsertStrings,
                        std::u16string &CategoryText, std::u16string &DescriptionText,
                        const RecordProvider *Provider) {
  Reader.messageExpander().expand(Source, EventID, CategoryNumber, InsertStrings, CategoryText,
                                  DescriptionText, Provider);
}

} // namespace quillmark
