// A readable description of an .evtx log, turned into the events and layout the generator
// writes.
#pragma once

#include "EvtxGenerator.h"

#include <istream>
#include <vector>

namespace quillmark {

// Line-based text; "#" starts a comment. Log settings (before any event):
//   checksums yes|no | dirty yes|no | bad-chunk N | bad-record ID | spare-chunks N
//   bad-header-checksum N | bad-record-size ID | cut BYTES
//   nested-template SUBSTITUTIONS TEXT-UNITS RECORDS   (see EvtxLayout::NestedTemplate)
//   first-id N
//   computer NAME | provider NAME   defaults of the events
//   time YYYY-MM-DD HH:MM:SS[.FFFFFFF]   UTC time of the next event
//   step SECONDS         time between one event and the next (default 60)
// An event runs from "event" to "end":
//   repeat N             the event is written N times, each one step later
//   provider TEXT | source TEXT (EventSourceName) | computer TEXT | sid S-1-...
//   guid {GUID} (Provider/@Guid) | version N
//   id N | qualifiers N | level N | task N | keywords N | time ... | written ...
//   user-data            the values go to UserData leaf elements instead of EventData
//   value TYPE TEXT      one value; TYPE is string, ansi, int8, uint8, int16, uint16, int32,
//                        uint32, int64, uint64, real32, real64, bool, binary (hex), guid, size,
//                        filetime, systime (times as above), sid, hex32, hex64, or strings
//                        (a string array, items separated by "|")
//   binary HEX HEX ...   EventData/Binary bytes
// Texts are UTF-8. Numbers may be hexadecimal (0x...).
struct EvtxDescription {
  EvtxLayout layout;
  std::vector<EvtxGeneratedEvent> events;
};

// Throws std::runtime_error naming the line for anything it does not understand.
EvtxDescription parseEvtxDescription(std::istream &in);

} // namespace quillmark
