// quillmark-dump's event list options.
#include "QmkDump.h"

#include "JsonWriter.h"
#include "OutputBuffer.h"
#include "grid/EventGrid.h"
#include "grid/EventGridColumns.h"
#include "grid/EventRowFiller.h"
#include "platform/Utf.h"

#include <exception>

namespace quillmark {

namespace {

// Writes one prefixed line to err and returns exit status 1, so callers can write `return
// fail(...)`.
int fail(std::FILE *err, const char *message) {
  std::fprintf(err, "quillmark-dump: %s\n", message);
  return 1;
}

void printRows(const TEventGrid &grid, OutputBuffer &text) {
  // The row loop stops once the buffer reports a failed write. Cells go through appendJsonString
  // and are joined by commas, so a row with cells a and b prints as one bracketed line.
  for (int r = 0; r < grid.RowCount() && !text.failed(); ++r) {
    text.append("[");
    for (int c = 0; c < grid.columnCount(); ++c) {
      if (c > 0)
        text.append(",");
      appendJsonString(text, grid.GetCells(c, r));
    }
    text.append("]\n");
  }
}

} // namespace

int writeEventList(const std::function<void(const RecordSink &)> &records,
                   const std::string &fileName, std::FILE *err) {
  try {
    TEventGrid grid(eventGridColumns());
    grid.BeginUpdate();
    // records is called once with a sink, and each record it hands over becomes one grid row. The
    // filling happens between BeginUpdate and EndUpdate.
    records([&grid](const TLogRecord &record) { appendEventRow(grid, record); });
    grid.EndUpdate();
    grid.SaveToTextFile(utf8ToUtf16(fileName), u',', u'|', ekUnicode);
  } catch (const std::exception &error) {
    return fail(err, error.what());
  }
  return 0;
}

int printEventList(const std::string &fileName, std::FILE *out, std::FILE *err) {
  TEventGrid grid(eventGridColumns());
  int status = 0;
  std::string message;
  try {
    // A failed load keeps its message and status instead of returning, so the rows loaded before
    // the failure are still printed.
    grid.LoadFromTextFile(utf8ToUtf16(fileName), u',', u'|', 0);
  } catch (const std::exception &error) {
    message = error.what();
    status = 1;
  }
  int writeErrno = 0;
  OutputBuffer text(fileSink(out, writeErrno));
  printRows(grid, text);
  // A write failure on out wins: the function returns 1 at once and the load message, if any, is
  // never reported.
  if (finishOutput(text, out, writeErrno, err) != 0)
    return 1;
  if (status != 0)
    fail(err, message.c_str());
  return status;
}

} // namespace quillmark
