// Fuzzes the .evtx image with whole files: load, then read every record, which must be a whole
// classic record whose parts lie inside it or counted lost, once.
#include "platform/LittleEndian.h"
#include "platform/offline/evtx/EvtxLogImage.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace quillmark;
  EvtxLogImage image;
  if (image.load(std::vector<std::uint8_t>(data, data + size)) != 0)
    return 0;
  // Every record framed is served whole or counted lost, and the lost ones add up.
  EvtxLogImage::Cursor cursor = image.memoryCursor();
  std::uint64_t lost = 0;
  std::span<const std::uint8_t> record;
  for (std::size_t i = 0; i < image.recordCount(); ++i) {
    if (i > 0 && image.recordNumber(i - 1) > image.recordNumber(i))
      std::abort();
    const auto got = image.fetch(i, true, cursor, record);
    if (got == EvtxLogImage::Cursor::Fetch::Changed)
      std::abort();
    if (got == EvtxLogImage::Cursor::Fetch::Lost) {
      ++lost;
      continue;
    }
    const auto length = static_cast<std::uint32_t>(record.size());
    if (length < 0x3C || length % 4 != 0)
      std::abort();
    const std::uint8_t *r = record.data();
    if (le::u32(r) != length || le::u32(r + length - 4) != length)
      std::abort();
    // Strings, SID and data lie inside the record, before its trailing length.
    const std::uint32_t end = length - 4;
    if (le::u32(r + 36) > end || !le::fits(end, le::u32(r + 44), le::u32(r + 40)) ||
        !le::fits(end, le::u32(r + 52), le::u32(r + 48)))
      std::abort();
  }
  if (cursor.lostRecords() != lost)
    std::abort();
  // Read again, the records are what they were and nothing more is counted.
  for (std::size_t i = image.recordCount(); i-- > 0;)
    if (image.fetch(i, false, cursor, record) == EvtxLogImage::Cursor::Fetch::Changed)
      std::abort();
  if (cursor.lostRecords() != lost)
    std::abort();
  return 0;
}
