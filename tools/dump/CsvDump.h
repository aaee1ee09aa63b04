// quillmark-dump's --csv option: the records as CSV for spreadsheets.
#pragma once

#include "QmkDump.h"

#include <cstdio>
#include <functional>
#include <string>

namespace quillmark {

class FilterQuery;
class ZoneYears;

// Writes one row per record that records hands to its sink and query lets through, replacing
// fileName only once the whole file is written. The records' times are UTC when utc is set or a
// zone is given; with a zone each is then made local by its rules and written with its offset,
// and the query sees the local time. Returns 0, or 1 after one line on err.
int writeCsvFile(const std::function<void(const RecordSink &)> &records, const FilterQuery &query,
                 bool utc, ZoneYears *zone, const std::string &fileName, std::FILE *err);

} // namespace quillmark
