// JSON text for the dump tool: strings, numbers and one line per record.
#pragma once

#include "eventlog/LogRecord.h"

#include <string>

namespace quillmark {

// A JSON string in UTF-8, with \uXXXX for control characters (U+0000-U+001F, U+007F-U+009F)
// and for lone surrogates, and \" and \\.
void appendJsonString(std::string &out, const std::u16string &text);

// The shortest decimal form that reads back as the same double.
void appendJsonNumber(std::string &out, double value);
void appendJsonNumber(std::string &out, std::uint64_t value);

// One object with the record's fields in declared order, and a line feed.
void appendRecordJson(std::string &out, const TLogRecord &record);

} // namespace quillmark
