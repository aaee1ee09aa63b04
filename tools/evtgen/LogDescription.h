// A readable description of a log, turned into the events and layout the generator writes.
#pragma once

#include "EvtGenerator.h"

#include <istream>
#include <string>
#include <vector>

namespace quillmark {

// Line-based text; "#" starts a comment. Log settings (before any event):
//   file-size BYTES | dirty yes|no | first-number N | retention N
//   eviction-chunk BYTES   a wrapping log drops at least this much of its oldest records
//   computer NAME        default computer of the events
//   time YYYY-MM-DD HH:MM:SS   UTC time of the next event
//   step SECONDS         time between one event and the next (default 60)
// An event runs from "event" to "end":
//   repeat N             the event is written N times, each one step later
//   type error|warning|information|audit-success|audit-failure|NUMBER
//   source TEXT | computer TEXT | id NUMBER | category NUMBER | sid S-1-...
//   time YYYY-MM-DD HH:MM:SS | written YYYY-MM-DD HH:MM:SS | time-raw NUMBER
//   reserved-flags NUMBER | closing-number NUMBER
//   string TEXT          one insert string (may be empty); "more TEXT" continues the last
//                        string on a new line (CR LF)
//   data HEX HEX ...     data bytes; "data-text TEXT" adds the text's bytes
// Texts are UTF-8 and may use \n \r \t and \uXXXX (any other backslash is itself, so paths
// read as written); "{n}" in a text becomes the running
// number of the event (from 1), so repeated events differ. Numbers may be hexadecimal (0x...).
struct LogDescription {
  LogLayout layout;
  std::vector<GeneratedEvent> events;
};

// Throws std::runtime_error naming the line for anything it does not understand.
LogDescription parseLogDescription(std::istream &in);

} // namespace quillmark
