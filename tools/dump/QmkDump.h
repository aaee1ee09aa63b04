// quillmark-dump's event list options: --qmk writes the records as the window saves its rows,
// --from-qmk prints the rows of an event list file.
#pragma once

#include "eventlog/LogRecord.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace quillmark {

// Takes one record at a time.
using RecordSink = std::function<void(const TLogRecord &)>;

// Fills an event grid with one row per record that records hands to its sink, in that order,
// exactly as the retrieval command fills its rows (the date in the process's regional
// formats), and saves it with "," and "|" as UTF-16 little-endian with mark. Returns 0, or 1
// after one line on err.
int writeEventList(const std::function<void(const RecordSink &)> &records,
                   const std::string &fileName, std::FILE *err);

// Loads an event list file (StartRow 0) and prints each row as a JSON array of its 8 cell
// texts, one row per line. When loading fails, the rows loaded so far are printed, then the
// error goes to err and the result is 1.
int printEventList(const std::string &fileName, std::FILE *out, std::FILE *err);

} // namespace quillmark
