// Fuzzes the offline event log service with whole log files: open, then read both ways; and the
// classic log image located through a small window onto the file against the whole bytes.
#include "platform/LittleEndian.h"
#include "platform/offline/evt/EvtLogImage.h"
#include "platform/offline/evt/OfflineEventLogService.h"
#include "platform/offline/files/ByteWindow.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Reads to the end, growing the buffer on 122 as the reader does; every batch must be whole
// records that fit the buffer.
void readAll(quillmark::OfflineEventLogService &service, quillmark::EventLogHandle log,
             std::uint32_t flags, std::uint32_t size) {
  std::vector<std::uint8_t> buffer(size);
  for (int guard = 0; guard < 1000000; ++guard) {
    std::uint32_t read = 0, needed = 0;
    if (!service.read(log, flags, 0, buffer.data(), size, read, needed)) {
      if (service.lastError() != quillmark::kErrorInsufficientBuffer)
        return;
      if (needed <= size || read != 0)
        std::abort();
      size = needed;
      buffer.resize(size);
      continue;
    }
    if (read == 0 || read > size)
      std::abort();
    for (std::uint32_t at = 0; at < read;) {
      const std::uint32_t length = quillmark::le::u32(&buffer[at]);
      if (length < 0x3C || length > read - at ||
          quillmark::le::u32(&buffer[at + length - 4]) != length)
        std::abort();
      at += length;
    }
  }
  std::abort(); // never ends: a loop
}

// The image located through a small window onto the file must be the one located in
// the whole bytes, and give the same records, copied newest first through another window.
void compareWindowed(const std::string &file, const std::vector<std::uint8_t> &bytes) {
  using quillmark::ByteWindow;
  using quillmark::EvtLogImage;
  EvtLogImage whole;
  const std::uint32_t wholeResult = whole.load(bytes);
  // From a few bytes to a few hundredths of the file, so that big inputs stay quick.
  const std::size_t capacity =
      8 + (bytes.empty() ? 0 : bytes.back() % 64) * (bytes.size() / 1024 + 1);
  quillmark::FileBytes in, again;
  if (!in.open(file, EvtLogImage::maxFileSize) || !again.open(file, EvtLogImage::maxFileSize))
    std::abort();
  ByteWindow loading(std::move(in), capacity);
  EvtLogImage windowed;
  if (windowed.load(loading) != wholeResult || windowed.recordCount() != whole.recordCount() ||
      windowed.damagedRecords() != whole.damagedRecords() ||
      windowed.skippedBytes() != whole.skippedBytes() ||
      windowed.recoveredByScan() != whole.recoveredByScan() ||
      windowed.beginRecord() != whole.beginRecord() || windowed.endRecord() != whole.endRecord())
    std::abort();
  ByteWindow reading(std::move(again), capacity);
  std::vector<std::uint8_t> a, b;
  for (std::size_t i = whole.recordCount(); i-- > 0;) {
    if (windowed.recordNumber(i) != whole.recordNumber(i) ||
        windowed.recordLength(i) != whole.recordLength(i))
      std::abort();
    a.resize(whole.recordLength(i));
    b.resize(whole.recordLength(i));
    whole.copyRecord(i, a.data());
    if (!windowed.copyRecord(i, reading, b.data()) || a != b)
      std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace quillmark;
  OfflineEventLogService service({});
  const std::vector<std::uint8_t> bytes(data, data + size);
  // The same bytes as a file: the header is checked before the rest is read, and the file
  // must give what the bytes give.
  static const std::string file =
      (std::filesystem::temp_directory_path() / ("fuzz-evt-" + std::to_string(::getpid()) + ".evt"))
          .string();
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  const EventLogHandle fromFile = service.openBackup(std::u16string(file.begin(), file.end()));
  const std::uint32_t fileError = service.lastError();
  compareWindowed(file, bytes);
  const EventLogHandle forwards = service.openBytes(bytes);
  if ((forwards == noEventLog) != (fromFile == noEventLog) ||
      (forwards == noEventLog && service.lastError() != fileError))
    std::abort();
  if (forwards == noEventLog)
    return 0;
  // Lost records are counted from the gaps in the 32-bit record numbers too, so their count is
  // bounded by what the bytes could hold plus the numbers' range, not by the bytes alone.
  if (service.skippedRecords(forwards) != service.skippedRecords(fromFile) ||
      service.skippedRecords(forwards) > size / 4 + (std::uint64_t{1} << 33))
    std::abort();
  service.close(fromFile);
  readAll(service, forwards, eventlogSequentialRead | eventlogForwardsRead, 65536);
  const EventLogHandle backwards = service.openBytes(bytes);
  readAll(service, backwards, eventlogSequentialRead | eventlogBackwardsRead, 128);
  // A seek read to a record number taken from the input, then onwards.
  std::vector<std::uint8_t> buffer(4096);
  std::uint32_t read = 0, needed = 0;
  const std::uint32_t number = size >= 4 ? quillmark::le::u32(data + size - 4) % 64 : 1;
  service.read(backwards, eventlogSeekRead | eventlogForwardsRead, number, buffer.data(),
               static_cast<std::uint32_t>(buffer.size()), read, needed);
  service.close(forwards);
  service.close(backwards);
  return 0;
}
