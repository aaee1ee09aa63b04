// quillmark-dump's event list options.
#include "QmkDump.h"

#include "JsonWriter.h"
#include "eventfile/EventGrid.h"
#include "eventfile/EventGridColumns.h"
#include "eventfile/EventRowFiller.h"
#include "platform/Utf.h"

#include <exception>

namespace quillmark {

namespace {

int fail(std::FILE *err, const char *message) {
  std::fprintf(err, "quillmark-dump: %s\n", message);
  return 1;
}

void printRows(const TEventGrid &grid, std::FILE *out) {
  std::string text;
  for (int r = 0; r < grid.RowCount(); ++r) {
    text += '[';
    for (int c = 0; c < grid.columnCount(); ++c) {
      if (c > 0)
        text += ',';
      appendJsonString(text, grid.GetCells(c, r));
    }
    text += "]\n";
    if (text.size() >= (1u << 20)) {
      std::fwrite(text.data(), 1, text.size(), out);
      text.clear();
    }
  }
  std::fwrite(text.data(), 1, text.size(), out);
}

} // namespace

int writeEventList(std::int32_t count, const std::function<TLogRecord(std::int32_t)> &record,
                   const std::string &fileName, std::FILE *err) {
  try {
    TEventGrid grid(eventGridColumns());
    grid.BeginUpdate();
    for (std::int32_t i = 0; i < count; ++i)
      appendEventRow(grid, record(i));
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
    grid.LoadFromTextFile(utf8ToUtf16(fileName), u',', u'|', 0);
  } catch (const std::exception &error) {
    message = error.what();
    status = 1;
  }
  printRows(grid, out);
  if (std::fflush(out) != 0 && status == 0)
    return fail(err, "cannot write the output");
  if (status != 0)
    fail(err, message.c_str());
  return status;
}

} // namespace quillmark
