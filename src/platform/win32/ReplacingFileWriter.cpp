// Windows file services for the replacing writer.
#include "platform/ReplacingFileWriter.h"

#include "platform/FileError.h"
#include "platform/Utf.h"
#include "platform/win32/SystemErrorText.h"
#include "platform/win32/WideText.h"

#include <atomic>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace quillmark {

namespace {

// Throws with the Windows code stored as int, together with the system's own text for it.
[[noreturn]] void raise(FileError::Operation operation, const std::u16string &fileName,
                        DWORD code) {
  throw FileError(operation, fileName, static_cast<int>(code), win32::systemErrorText(code));
}

HANDLE osHandle(int handle) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(handle));
}

// Everything up to and including the last backslash, slash or drive colon, so the temporary file
// lands in the target's folder: C:\out\a.log gives C:\out\. A bare name gives an empty prefix.
std::u16string folderPrefixOf(const std::u16string &path) {
  const auto slash = path.find_last_of(u"\\/:");
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// The part after that separator, or the whole path when there is none.
std::u16string nameOf(const std::u16string &path) {
  const auto slash = path.find_last_of(u"\\/:");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Eight base-36 characters mixed from the tick count, the process id shifted into the upper 32
// bits and a scaled counter, so calls within one tick still differ; names can still collide, so
// the caller retries.
std::u16string uniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  unsigned long long mix = GetTickCount64() ^
                           (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
                           (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  static const char16_t digits[] = u"abcdefghijklmnopqrstuvwxyz0123456789";
  std::u16string suffix;
  for (int i = 0; i < 8; ++i) {
    suffix.push_back(digits[mix % 36]);
    mix /= 36;
  }
  return suffix;
}

// The C runtime descriptor takes ownership of the Win32 handle; if wrapping fails, the handle is
// closed here so it is not left open, and -1 is returned.
int adopt(HANDLE file) {
  const int handle = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
  if (handle < 0)
    CloseHandle(file);
  return handle;
}

} // namespace

// Either writes straight into a device, leaving tempPath_ empty, or creates a temporary file
// beside the target that commit() renames over it; commit() and discard() branch on whether
// tempPath_ is empty.
ReplacingFileWriter::ReplacingFileWriter(const std::u16string &fileName) : fileName_(fileName) {
  targetPath_ = utf16ToUtf8(fileName);
  if (fileName.empty())
    raise(FileError::Operation::Create, fileName_, ERROR_PATH_NOT_FOUND);

  const DWORD attributes = GetFileAttributesW(win32::wide(fileName));
  // A folder, or a file marked read-only, is not ours to replace (renaming over a read-only
  // file succeeds on some systems).
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
    raise(FileError::Operation::Create, fileName_, ERROR_ACCESS_DENIED);

  // Devices (NUL, CON, COM1, pipes) cannot be replaced: write into them directly.
  HANDLE existing =
      CreateFileW(win32::wide(fileName), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // An existing target that is not a disk file is written in place; a disk file is closed again
  // and replaced through a temporary.
  if (existing != INVALID_HANDLE_VALUE) {
    if (GetFileType(existing) != FILE_TYPE_DISK) {
      handle_ = adopt(existing);
      if (handle_ < 0)
        raise(FileError::Operation::Create, fileName_, ERROR_TOO_MANY_OPEN_FILES);
      return;
    }
    CloseHandle(existing);
  }

  // For C:\out\a.log the candidates look like C:\out\.a.log.k3x9q2ab.tmp.
  const std::u16string stem = folderPrefixOf(fileName) + u"." + nameOf(fileName) + u".";
  // Up to 64 names are tried; CREATE_NEW fails on a name already taken, which moves on to the next
  // name, while any other failure throws at once.
  for (int attempt = 0; attempt < 64 && handle_ < 0; ++attempt) {
    const std::u16string candidate = stem + uniqueSuffix() + u".tmp";
    HANDLE file = CreateFileW(win32::wide(candidate), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS)
        raise(FileError::Operation::Create, fileName_, code);
      continue;
    }
    handle_ = adopt(file);
    if (handle_ < 0) {
      // The file was created but cannot be used, so it is removed before throwing.
      DeleteFileW(win32::wide(candidate));
      raise(FileError::Operation::Create, fileName_, ERROR_TOO_MANY_OPEN_FILES);
    }
    tempPath_ = utf16ToUtf8(candidate);
  }
  if (handle_ < 0)
    raise(FileError::Operation::Create, fileName_, ERROR_FILE_EXISTS);
}

ReplacingFileWriter::~ReplacingFileWriter() {
  if (!committed_)
    discard();
}

// Closes the descriptor and deletes any temporary, leaving the target as it was; both steps check
// their state, so a second call does nothing.
void ReplacingFileWriter::discard() noexcept {
  if (handle_ >= 0)
    _close(handle_);
  handle_ = -1;
  if (!tempPath_.empty()) {
    DeleteFileW(win32::wide(utf8ToUtf16(tempPath_)));
    tempPath_.clear();
  }
}

void ReplacingFileWriter::write(const void *data, std::size_t size) {
  const auto *bytes = static_cast<const char *>(data);
  while (size > 0) {
    // WriteFile counts in DWORD, so the data goes in pieces of at most 2^30 bytes: 3.5 GiB goes as
    // 1, 1, 1 and 0.5 GiB.
    const DWORD piece = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(osHandle(handle_), bytes, piece, &written, nullptr)) {
      const DWORD code = GetLastError();
      discard();
      raise(FileError::Operation::Write, fileName_, code);
    }
    // A write that succeeds with zero bytes would loop forever, so it is reported as a full disk.
    if (written == 0) {
      discard();
      raise(FileError::Operation::Write, fileName_, ERROR_DISK_FULL);
    }
    bytes += written;
    size -= written;
  }
}

void ReplacingFileWriter::commit() {
  if (committed_)
    return;
  // In the device case only closing remains; the writer counts as committed even when close fails,
  // so the destructor does not close it again.
  if (tempPath_.empty()) {
    const int result = _close(handle_);
    handle_ = -1;
    committed_ = true;
    if (result != 0)
      raise(FileError::Operation::Write, fileName_, ERROR_WRITE_FAULT);
    return;
  }
  // The flush result is kept and the descriptor closed before the rename; a flush failure then
  // deletes the temporary and throws.
  DWORD code = FlushFileBuffers(osHandle(handle_)) ? ERROR_SUCCESS : GetLastError();
  _close(handle_);
  handle_ = -1;
  if (code != ERROR_SUCCESS) {
    discard();
    raise(FileError::Operation::Write, fileName_, code);
  }
  const std::u16string temp = utf8ToUtf16(tempPath_);
  // The target is replaced by a single rename; if it fails, the temporary is deleted and the old
  // target stays.
  if (!MoveFileExW(win32::wide(temp), win32::wide(fileName_),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    code = GetLastError();
    discard();
    raise(FileError::Operation::Create, fileName_, code);
  }
  // Clearing tempPath_ keeps any later discard() from deleting the renamed file.
  tempPath_.clear();
  committed_ = true;
}

} // namespace quillmark
