// Reads the filter box's text into a filter query.
#pragma once

#include "filter/FilterQuery.h"
#include "platform/RegionalFormats.h"

#include <string_view>

namespace quillmark {

// A text without terms is one test: the source contains the whole text, blanks included,
// case-blind. A text with terms is split at blanks into terms, which must all hold:
//   id:N, id:N,M, id:N-M       the event number (several items separated by commas)
//   type:T[,T...]              error, warning, information, audit-success, audit-failure
//   after:WHEN, before:WHEN    at or after WHEN / strictly before WHEN; WHEN is a date or a date
//                              and time in ISO 8601 (2026-12-01, 2026-12-01T08:00[:05[.250]])
//                              or as the list shows it in formats; a date alone is its midnight
//   text:V, user:V, computer:V, category:V, source:V
//                              the description, user, computer, category or source contains V
// and its other words, joined by one blank, are a test on the source as above. A value or a word
// may be quoted to hold blanks ("two words"; "" inside quotes is one quote). Term names are
// case-blind. A text that cannot be read gives a query that fails with the reason.
FilterQuery parseFilter(std::u16string_view text, const RegionalFormats &formats);

// The same, with the process's regional formats.
FilterQuery parseFilter(std::u16string_view text);

} // namespace quillmark
