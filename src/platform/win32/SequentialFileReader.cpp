// Windows file services for the sequential reader.
#include "platform/SequentialFileReader.h"

#include "platform/FileError.h"
#include "platform/win32/SystemErrorText.h"
#include "platform/win32/WideText.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace quillmark {

namespace {

[[noreturn]] void raise(FileError::Operation operation, const std::u16string &fileName,
                        DWORD code) {
  throw FileError(operation, fileName, static_cast<int>(code), win32::systemErrorText(code));
}

HANDLE osHandle(int handle) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(handle));
}

} // namespace

SequentialFileReader::SequentialFileReader(const std::u16string &fileName) : fileName_(fileName) {
  // Others may go on reading and writing the file while it is read, as with any viewer.
  HANDLE file = CreateFileW(win32::wide(fileName), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    raise(FileError::Operation::Open, fileName_, GetLastError());
  // The C runtime descriptor then owns the handle, so the destructor's _close releases both; if
  // wrapping fails, the raw handle is closed here instead.
  handle_ = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (handle_ < 0) {
    CloseHandle(file);
    raise(FileError::Operation::Open, fileName_, ERROR_TOO_MANY_OPEN_FILES);
  }
}

SequentialFileReader::~SequentialFileReader() {
  if (handle_ >= 0)
    _close(handle_);
}

// Fills the whole buffer unless the file ends first; errors throw rather than return a partial
// count.
std::size_t SequentialFileReader::read(void *buffer, std::size_t size) {
  auto *bytes = static_cast<char *>(buffer);
  std::size_t filled = 0;
  while (filled < size) {
    const std::size_t rest = size - filled;
    // ReadFile counts in DWORD, so each call asks for at most 2^30 bytes.
    const DWORD piece = rest > (1u << 30) ? (1u << 30) : static_cast<DWORD>(rest);
    DWORD got = 0;
    if (!ReadFile(osHandle(handle_), bytes + filled, piece, &got, nullptr))
      raise(FileError::Operation::Read, fileName_, GetLastError());
    // A successful read of zero bytes is end of file, and the count returned is then smaller than
    // size.
    if (got == 0)
      break;
    filled += got;
  }
  return filled;
}

} // namespace quillmark
