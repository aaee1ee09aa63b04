// Fuzzes the .evtx image with whole files: load, then copy every record, which must be a whole
// classic record whose parts lie inside it.
#include "platform/LittleEndian.h"
#include "platform/offline/evtx/EvtxLogImage.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace quillmark;
  EvtxLogImage image;
  if (image.load(std::vector<std::uint8_t>(data, data + size)) != 0)
    return 0;
  std::vector<std::uint8_t> record;
  for (std::size_t i = 0; i < image.recordCount(); ++i) {
    const std::uint32_t length = image.recordLength(i);
    if (length < 0x3C || length % 4 != 0)
      std::abort();
    record.assign(length, 0xCC);
    image.copyRecord(i, record.data());
    const std::uint8_t *r = record.data();
    if (le::u32(r) != length || le::u32(r + length - 4) != length ||
        le::u32(r + 8) != static_cast<std::uint32_t>(image.recordNumber(i)))
      std::abort();
    // Strings, SID and data lie inside the record, before its trailing length.
    const std::uint32_t end = length - 4;
    if (le::u32(r + 36) > end || !le::fits(end, le::u32(r + 44), le::u32(r + 40)) ||
        !le::fits(end, le::u32(r + 52), le::u32(r + 48)))
      std::abort();
    if (i > 0 && image.recordNumber(i - 1) > image.recordNumber(i))
      std::abort();
  }
  return 0;
}
