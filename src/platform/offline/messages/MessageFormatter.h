// What FormatMessageW makes of a message definition when it is told to ignore inserts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmark {

// Insert sequences (%1 to %99, with or without a !format!) are copied unchanged. Of the escapes,
// only %n (CR LF), %r (CR) and %t (TAB) are replaced, and %0 ends the text; %%, "% ", %., %! and a
// percent sign before any other character stay as they are. Line breaks of the definition (LF, CR,
// CR LF) become CR LF, or one space each when maxWidth is 0xFF. Returns 0 with the text in out, 87
// for a percent sign at the very end or a line width other than 0 and 0xFF (wrapping at a width is
// not offered), 235 when %0 ends the text before anything was written.
std::uint32_t formatIgnoringInserts(std::u16string_view definition, std::uint32_t maxWidth,
                                    std::u16string &out);

} // namespace quillmark
