// JSON text for the dump tool: strings, numbers and one line per record.
#pragma once

#include "OutputBuffer.h"
#include "eventlog/LogRecord.h"

#include <cstdint>
#include <string_view>

namespace quillmark {

// A JSON string in UTF-8, with \uXXXX for control characters (U+0000-U+001F, U+007F-U+009F)
// and for lone surrogates, and \" and \\.
void appendJsonString(OutputBuffer &out, std::u16string_view text);

// The shortest decimal form that reads back as the same double.
void appendJsonNumber(OutputBuffer &out, double value);
void appendJsonNumber(OutputBuffer &out, std::uint64_t value);

// One object with the record's fields in declared order, and a line feed.
void appendRecordJson(OutputBuffer &out, const TLogRecord &record);

} // namespace quillmark
