// The event log service over the .evt and .evtx files of an offline Windows system folder.
#include "platform/offline/OfflineEventLogService.h"

#include "platform/Environment.h"
#include "platform/Registry.h"
#include "platform/offline/EvtLogImage.h"
#include "platform/offline/TextEncoding.h"
#include "platform/offline/WindowsPathMapper.h"
#include "platform/offline/evtx/EvtxLogImage.h"

#include <fstream>
#include <system_error>

namespace quillmark {

namespace fs = std::filesystem;

// Per-handle state; exactly one of image and evtx is set. The loaded file can be shared with other
// handles, but each handle has its own read position.
struct OfflineEventLogService::OpenLog {
  std::shared_ptr<const EvtLogImage> image;
  std::shared_ptr<const EvtxLogImage> evtx;
  // Sequential reads continue from the record delivered last.
  bool started = false;
  std::size_t last = 0;
};

namespace {

// The records of an open log, whichever kind of file holds them.
struct Records {
  // Forwards each call to whichever pointer is non-null, so read needs no separate path for each
  // file kind.
  const EvtLogImage *evt;
  const EvtxLogImage *evtx;
  std::size_t recordCount() const { return evtx ? evtx->recordCount() : evt->recordCount(); }
  std::uint32_t recordNumber(std::size_t i) const {
    return evtx ? evtx->recordNumber(i) : evt->recordNumber(i);
  }
  std::uint32_t recordLength(std::size_t i) const {
    return evtx ? evtx->recordLength(i) : evt->recordLength(i);
  }
  void copyRecord(std::size_t i, std::uint8_t *out) const {
    evtx ? evtx->copyRecord(i, out) : evt->copyRecord(i, out);
  }
};

// Only ASCII letters are folded; other bytes must match exactly.
bool sameAsciiNoCase(const std::string &a, const std::string &b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z')
      x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z')
      y = static_cast<char>(y - 32);
    if (x != y)
      return false;
  }
  return true;
}

// The entry of dir whose name equals name without regard to case; empty when none.
fs::path findNoCase(const fs::path &dir, const std::string &name) {
  // The exact name is tried first, so the directory is scanned only when the letter case differs.
  // A directory that cannot be read gives an empty path.
  std::error_code ec;
  const fs::path exact = dir / name;
  if (fs::exists(exact, ec))
    return exact;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (sameAsciiNoCase(it->path().filename().string(), name))
      return it->path();
  return {};
}

// Non-ASCII characters become '?', so a name holding them never equals the three standard log
// names it is compared with.
std::string asciiUpper(const std::u16string &text) {
  std::string result;
  for (char16_t c : text)
    result.push_back(c >= u'a' && c <= u'z' ? static_cast<char>(c - 32)
                                            : (c < 0x80 ? static_cast<char>(c) : '?'));
  return result;
}

// Text with every %NAME% that the environment block defines replaced, as the system expands
// REG_EXPAND_SZ values; other percent signs stay.
std::u16string expandEnvironment(const std::u16string &text, const std::u16string &block) {
  // The block is NUL-separated "name=value" entries ending in an empty entry. With
  // "SystemRoot=C:\WINDOWS" in it, "%SystemRoot%\x" becomes "C:\WINDOWS\x".
  std::u16string result;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t close = text[i] == u'%' ? text.find(u'%', i + 1) : std::u16string::npos;
    // A lone '%' or "%%" is copied as text.
    if (close == std::u16string::npos || close == i + 1) {
      result.push_back(text[i++]);
      continue;
    }
    const std::u16string_view name(text.data() + i + 1, close - i - 1);
    bool found = false;
    for (std::size_t start = 0; start < block.size() && block[start] != 0;) {
      const std::size_t end = std::min(block.find(u'\0', start), block.size());
      const std::u16string_view entry(block.data() + start, end - start);
      // The '=' is searched for from index 1, so names starting with "=" still split correctly.
      const std::size_t equals = entry.find(u'=', 1);
      if (equals != std::u16string_view::npos && equalsIgnoreCase(entry.substr(0, equals), name)) {
        result.append(entry.substr(equals + 1));
        found = true;
        break;
      }
      start = end + 1;
    }
    if (found) {
      i = close + 1;
    } else {
      // An undefined name copies only its '%' and resumes at the next character, so a later '%'
      // can still open a name.
      result.push_back(text[i++]);
    }
  }
  return result;
}

} // namespace

OfflineEventLogService::OfflineEventLogService(fs::path systemRoot, Registry *registry,
                                               Environment *environment)
    : systemRoot_(std::move(systemRoot)), registry_(registry), environment_(environment) {}

// Returns false only without a registry or a connection; true means the registry was consulted.
// log receives the key name used, and file receives the registered file only when it exists as a
// regular file.
bool OfflineEventLogService::registeredLog(const std::u16string &logName, std::u16string &log,
                                           fs::path &file) const {
  if (registry_ == nullptr)
    return false;
  RegistryKey hklm = kNoRegistryKey;
  if (registry_->connect(u"", hklm) != 0)
    return false;
  const std::u16string logs = u"SYSTEM\\CurrentControlSet\\Services\\EventLog\\";
  RegistryKey key = kNoRegistryKey;
  // A log the registry does not know opens the Application log.
  log = logName;
  // An empty or unknown name falls back to Application; when that key is missing too, the result
  // is true with no file.
  if (logName.empty() || registry_->openKey(hklm, logs + logName, key) != 0) {
    log = u"Application";
    if (registry_->openKey(hklm, logs + log, key) != 0) {
      registry_->closeKey(hklm);
      return true;
    }
  }
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  // The first query asks only for type and size; the data is read into a buffer of that size by
  // the second.
  if (registry_->queryValue(key, u"File", &type, nullptr, &size) == 0 && size > 0 &&
      (type == kRegSz || type == kRegExpandSz)) {
    std::vector<std::uint8_t> data(size);
    if (registry_->queryValue(key, u"File", nullptr, data.data(), &size) == 0) {
      std::u16string value = utf16LeToText(std::span<const std::uint8_t>(data.data(), size));
      value.resize(std::min(value.find(u'\0'), value.size()));
      const std::u16string block =
          environment_ != nullptr ? environment_->environmentStrings() : std::u16string();
      // The value is cut at its NUL, its %NAME% parts are expanded from the offline environment,
      // and the Windows path is mapped into the system root.
      const auto mapped = WindowsPathMapper(systemRoot_).map(expandEnvironment(value, block));
      std::error_code ec;
      if (mapped && fs::is_regular_file(*mapped, ec))
        file = *mapped;
    }
  }
  registry_->closeKey(key);
  registry_->closeKey(hklm);
  return true;
}

OfflineEventLogService::~OfflineEventLogService() = default;

EventLogHandle OfflineEventLogService::fail(std::uint32_t code) {
  lastError_ = code;
  return noEventLog;
}

// A registered file wins. Otherwise the file is looked for as System32\config\<default file> under
// the root, matching each part without regard to letter case.
fs::path OfflineEventLogService::logFile(const std::u16string &logName) const {
  std::u16string log = logName;
  fs::path registered;
  const bool known = registeredLog(logName, log, registered);
  if (!registered.empty())
    return registered;
  // The default files of the three standard logs; without a registry any other name opens the
  // Application log, while a registered log of another name has no default file.
  const std::string name = asciiUpper(log);
  // A registered log with no usable File value and a name other than the three has no file.
  // Without a registry, every name not System or Security gets AppEvent.Evt.
  if (known && name != "APPLICATION" && name != "SYSTEM" && name != "SECURITY")
    return {};
  const char *file = "AppEvent.Evt";
  if (name == "SYSTEM")
    file = "SysEvent.Evt";
  else if (name == "SECURITY")
    file = "SecEvent.Evt";
  fs::path dir = findNoCase(systemRoot_, "System32");
  if (!dir.empty())
    dir = findNoCase(dir, "config");
  if (dir.empty())
    return {};
  return findNoCase(dir, file);
}

EventLogHandle OfflineEventLogService::open(const std::u16string &machine,
                                            const std::u16string &logName) {
  // An offline system has no other computers to reach.
  if (!machine.empty())
    return fail(kErrorRpcServerUnavailable);
  const fs::path file = logFile(logName);
  if (file.empty())
    return fail(kErrorFileNotFound);
  return openFile(file);
}

EventLogHandle OfflineEventLogService::openBackup(const std::u16string &path) {
  if (path.empty())
    return fail(kErrorFileNotFound);
  return openFile(fs::path(path));
}

// Keeps the last loaded file by absolute path, size and write time. Opening the same unchanged
// file again shares its parsed image instead of reading and parsing it anew.
EventLogHandle OfflineEventLogService::openFile(const fs::path &file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec))
    return fail(kErrorFileNotFound);
  const fs::path path = fs::absolute(file, ec);
  const auto size = fs::file_size(file, ec);
  const auto written = fs::last_write_time(file, ec);
  if (ec)
    return fail(kErrorFileNotFound);
  if ((loaded_.image || loaded_.evtx) && loaded_.path == path && loaded_.size == size &&
      loaded_.written == written)
    return loaded_.evtx ? openImage(loaded_.evtx) : openImage(loaded_.image);

  std::ifstream in(file, std::ios::binary);
  if (!in)
    return fail(kErrorFileNotFound);
  // Reads the whole file; a short read is reported as a corrupt log, not a missing file.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(size)))
    return fail(kErrorEventLogFileCorrupt);
  LoadedFile loaded{path, size, written, nullptr, nullptr};
  const EventLogHandle handle = loadAndOpen(std::move(bytes), &loaded);
  // The cache is replaced only after a successful load, so a failed file leaves the previous one
  // cached.
  if (handle != noEventLog)
    loaded_ = std::move(loaded);
  return handle;
}

EventLogHandle OfflineEventLogService::openBytes(std::vector<std::uint8_t> bytes) {
  return loadAndOpen(std::move(bytes), nullptr);
}

EventLogHandle OfflineEventLogService::loadAndOpen(std::vector<std::uint8_t> bytes,
                                                   LoadedFile *loaded) {
  // The signature alone picks the parser; any other bytes go to the .evt parser, whose load
  // returns the error code.
  if (EvtxLogImage::hasSignature(bytes)) {
    auto evtx = std::make_shared<EvtxLogImage>();
    if (const std::uint32_t code = evtx->load(std::move(bytes)); code != 0)
      return fail(code);
    if (loaded != nullptr)
      loaded->evtx = evtx;
    return openImage(std::move(evtx));
  }
  auto image = std::make_shared<EvtLogImage>();
  if (const std::uint32_t code = image->load(std::move(bytes)); code != 0)
    return fail(code);
  if (loaded != nullptr)
    loaded->image = image;
  return openImage(std::move(image));
}

EventLogHandle OfflineEventLogService::openImage(std::shared_ptr<const EvtLogImage> image) {
  auto log = std::make_unique<OpenLog>();
  log->image = std::move(image);
  // Handles are never reused; each open, even of a cached file, gets the next number and starts
  // unread.
  const EventLogHandle handle = nextHandle_++;
  logs_.emplace(handle, std::move(log));
  lastError_ = kErrorSuccess;
  return handle;
}

EventLogHandle OfflineEventLogService::openImage(std::shared_ptr<const EvtxLogImage> evtx) {
  auto log = std::make_unique<OpenLog>();
  log->evtx = std::move(evtx);
  const EventLogHandle handle = nextHandle_++;
  logs_.emplace(handle, std::move(log));
  lastError_ = kErrorSuccess;
  return handle;
}

bool OfflineEventLogService::close(EventLogHandle log) {
  // erase returns 0 for an unknown or already closed handle.
  if (logs_.erase(log) == 0) {
    lastError_ = kErrorInvalidHandle;
    return false;
  }
  lastError_ = kErrorSuccess;
  return true;
}

bool OfflineEventLogService::read(EventLogHandle log, std::uint32_t flags,
                                  std::uint32_t recordOffset, void *buffer,
                                  std::uint32_t bufferSize, std::uint32_t &bytesRead,
                                  std::uint32_t &bytesNeeded) {
  bytesRead = 0;
  bytesNeeded = 0;
  const auto found = logs_.find(log);
  if (found == logs_.end()) {
    lastError_ = kErrorInvalidHandle;
    return false;
  }
  OpenLog &open = *found->second;
  const bool sequential = (flags & eventlogSequentialRead) != 0;
  const bool seek = (flags & eventlogSeekRead) != 0;
  const bool forwards = (flags & eventlogForwardsRead) != 0;
  const bool backwards = (flags & eventlogBackwardsRead) != 0;
  // Exactly one of sequential and seek, and exactly one of forwards and backwards, must be set. A
  // null buffer is allowed only with size zero, which reports the size needed.
  if (sequential == seek || forwards == backwards || (buffer == nullptr && bufferSize != 0)) {
    lastError_ = kErrorInvalidParameter;
    return false;
  }

  const Records image{open.image.get(), open.evtx.get()};
  const std::size_t count = image.recordCount();
  // The record to deliver first; count stands for "none".
  std::size_t index = count;
  if (seek) {
    // A seek takes recordOffset as a record number and searches for its index linearly.
    for (std::size_t i = 0; i < count; ++i)
      if (image.recordNumber(i) == recordOffset) {
        index = i;
        break;
      }
    if (index == count) {
      lastError_ = kErrorInvalidParameter;
      return false;
    }
  } else if (!open.started) {
    // The first sequential read starts at index 0 forwards or at the last index backwards.
    index = count == 0 ? count : (forwards ? 0 : count - 1);
  } else if (forwards) {
    index = open.last + 1;
  } else {
    // Reading backwards past index 0 sets index to count, which ends the log below.
    index = open.last == 0 ? count : open.last - 1;
  }
  if (index >= count) {
    lastError_ = kErrorHandleEof;
    return false;
  }
  // When even the first record does not fit, nothing is copied, the position stays unchanged, and
  // bytesNeeded gives its length.
  if (image.recordLength(index) > bufferSize) {
    bytesNeeded = image.recordLength(index);
    lastError_ = kErrorInsufficientBuffer;
    return false;
  }

  // As many whole records as fit, in the requested direction.
  auto *out = static_cast<std::uint8_t *>(buffer);
  std::uint32_t used = 0;
  for (;;) {
    const std::uint32_t length = image.recordLength(index);
    // used never exceeds bufferSize, so the subtraction cannot wrap. With 200 bytes and three
    // 80-byte records, two are copied and 40 bytes stay unused.
    if (length > bufferSize - used)
      break;
    image.copyRecord(index, out + used);
    used += length;
    // A seek read also moves the position, so a later sequential read continues from the last
    // record it delivered.
    open.started = true;
    open.last = index;
    if (forwards ? index + 1 >= count : index == 0)
      break;
    index = forwards ? index + 1 : index - 1;
  }
  bytesRead = used;
  lastError_ = kErrorSuccess;
  return true;
}

} // namespace quillmark
