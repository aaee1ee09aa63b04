// Definitions of the event grid's columns.
#include "grid/EventGridColumns.h"

namespace quillmark {

std::vector<Column> eventGridColumns() {
  // The Date column sorts by the rows' time keys (rows without one, such as loaded rows, by their
  // text) and the Event column by the number, so that a header click orders events as a reader
  // of the log expects.
  return {
      {u"colStatus", ctInteger, u"", 40, true, stNumeric, u"0"},
      {u"colDate", ctString, u"Date", 200, true, stDateTime, u""},
      {u"colCategory", ctString, u"Category", 80, true, stAlphabetic, u""},
      {u"colSource", ctString, u"Source", 320, true, stAlphabetic, u""},
      {u"colEvent", ctString, u"Event", 79, true, stNumeric, u""},
      {u"colUser", ctString, u"User", 300, true, stAlphabetic, u""},
      {u"colMachine", ctString, u"Computer", 120, true, stAlphabetic, u""},
      {u"colDetails", ctString, u"Details", 8, false, stAlphabetic, u""},
  };
}

} // namespace quillmark
