// The event log service over the .evt and .evtx files of an offline Windows system folder.
#include "platform/offline/evt/OfflineEventLogService.h"

#include "platform/Environment.h"
#include "platform/Registry.h"
#include "platform/Utf.h"
#include "platform/offline/evt/ChannelLogFolder.h"
#include "platform/offline/evt/EvtLogImage.h"
#include "platform/offline/evtx/EvtxLogImage.h"
#include "platform/offline/files/ByteWindow.h"
#include "platform/offline/files/FileBytes.h"
#include "platform/offline/files/TextEncoding.h"
#include "platform/offline/files/WindowsPathMapper.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>

namespace quillmark {

namespace fs = std::filesystem;

struct OfflineEventLogService::OpenLog {
  std::shared_ptr<const EvtLogImage> image;
  std::shared_ptr<const EvtxLogImage> evtx;
  // The file of a classic log loaded from one, which its records are copied from; the
  // handle's own, so that open logs sharing an image never share a window.
  std::optional<ByteWindow> file;
  // The same for an .evtx log, over its file or the bytes in memory it was loaded from.
  std::optional<EvtxLogImage::Cursor> evtxFile;
  // Sequential reads continue from the record delivered last.
  bool started = false;
  std::size_t last = 0;
};

namespace {

// The records of an open log, whichever kind of file holds them.
struct Records {
  const EvtLogImage *evt;
  const EvtxLogImage *evtx;
  ByteWindow *file;
  EvtxLogImage::Cursor *evtxFile;
  std::size_t recordCount() const { return evtx ? evtx->recordCount() : evt->recordCount(); }
  // The low 32 bits of an .evtx record's identifier, as its classic record carries them.
  std::uint32_t recordNumber(std::size_t i) const {
    return evtx ? static_cast<std::uint32_t>(evtx->recordNumber(i)) : evt->recordNumber(i);
  }
  // Record i's length, and for an .evtx record its bytes, which copy() then writes. An .evtx
  // record that cannot be decoded is Lost; Changed when the file no longer holds it.
  using Fetch = EvtxLogImage::Cursor::Fetch;
  Fetch fetch(std::size_t i, bool forwards, std::uint32_t &length) {
    index = i;
    if (!evtx) {
      length = evt->recordLength(i);
      return Fetch::Record;
    }
    const Fetch got = evtx->fetch(i, forwards, *evtxFile, evtxRecord);
    length = static_cast<std::uint32_t>(evtxRecord.size());
    return got;
  }
  // Writes the record fetched last to out; false when the file no longer holds it.
  bool copy(std::uint8_t *out) const {
    if (evtx) {
      std::memcpy(out, evtxRecord.data(), evtxRecord.size());
      return true;
    }
    if (file)
      return evt->copyRecord(index, *file, out);
    evt->copyRecord(index, out);
    return true;
  }
  std::size_t index = 0;
  std::span<const std::uint8_t> evtxRecord;
};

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
  std::u16string result;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t close = text[i] == u'%' ? text.find(u'%', i + 1) : std::u16string::npos;
    if (close == std::u16string::npos || close == i + 1) {
      result.push_back(text[i++]);
      continue;
    }
    const std::u16string_view name(text.data() + i + 1, close - i - 1);
    bool found = false;
    for (std::size_t start = 0; start < block.size() && block[start] != 0;) {
      const std::size_t end = std::min(block.find(u'\0', start), block.size());
      const std::u16string_view entry(block.data() + start, end - start);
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
      result.push_back(text[i++]);
    }
  }
  return result;
}

} // namespace

OfflineEventLogService::OfflineEventLogService(fs::path systemRoot, Registry *registry,
                                               Environment *environment)
    : systemRoot_(std::move(systemRoot)), registry_(registry), environment_(environment) {}

bool OfflineEventLogService::registeredLog(const std::u16string &logName, std::u16string &log,
                                           fs::path &file, std::string &rejected,
                                           bool &unfollowable) const {
  unfollowable = false;
  if (registry_ == nullptr)
    return false;
  RegistryKey hklm = kNoRegistryKey;
  if (registry_->connect(u"", hklm) != 0)
    return false;
  const std::u16string logs = u"SYSTEM\\CurrentControlSet\\Services\\EventLog\\";
  RegistryKey key = kNoRegistryKey;
  // A log the registry does not know opens the Application log.
  log = logName;
  if (logName.empty() || registry_->openKey(hklm, logs + logName, key) != 0) {
    log = u"Application";
    if (registry_->openKey(hklm, logs + log, key) != 0) {
      registry_->closeKey(hklm);
      return true;
    }
  }
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  if (registry_->queryValue(key, u"File", &type, nullptr, &size) == 0 && size > 0 &&
      (type == kRegSz || type == kRegExpandSz)) {
    std::vector<std::uint8_t> data(size);
    if (registry_->queryValue(key, u"File", nullptr, data.data(), &size) == 0) {
      std::u16string value = utf16LeToText(std::span<const std::uint8_t>(data.data(), size));
      value.resize(std::min(value.find(u'\0'), value.size()));
      const std::u16string block =
          environment_ != nullptr ? environment_->environmentStrings() : std::u16string();
      const std::u16string expanded = expandEnvironment(value, block);
      // The mapper reaches only what lies inside the root, symbolic links resolved.
      const WindowsPathMapper mapper(systemRoot_);
      const auto mapped = mapper.map(expanded);
      std::error_code ec;
      if (mapped && fs::is_regular_file(*mapped, ec)) {
        file = *mapped;
      } else if (!mapper.componentsBelowRoot(expanded)) {
        // A file elsewhere (another drive, another folder) is not the default file either.
        unfollowable = true;
        rejected = "the registry's File value of log " + utf16ToUtf8(log) + ", " +
                   utf16ToUtf8(expanded) + ", cannot be followed: it lies outside the Windows " +
                   "folder " + utf16ToUtf8(mapper.windowsDirectory()) + " that the system root " +
                   systemRoot_.string() + " holds";
      } else {
        rejected = "the registry's File value of log " + utf16ToUtf8(log) + ", " +
                   utf16ToUtf8(expanded) + ", names no regular file inside the system root " +
                   systemRoot_.string();
      }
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

fs::path OfflineEventLogService::logFile(const std::u16string &logName) const {
  std::string where;
  return logFile(logName, where);
}

bool OfflineEventLogService::registryLists(const std::u16string &logName) const {
  if (registry_ == nullptr || logName.empty())
    return false;
  RegistryKey hklm = kNoRegistryKey;
  if (registry_->connect(u"", hklm) != 0)
    return false;
  RegistryKey key = kNoRegistryKey;
  const bool listed =
      registry_->openKey(hklm, u"SYSTEM\\CurrentControlSet\\Services\\EventLog\\" + logName, key) ==
      0;
  if (listed)
    registry_->closeKey(key);
  registry_->closeKey(hklm);
  return listed;
}

std::vector<ChannelLogFile> OfflineEventLogService::channelLogs() {
  return ChannelLogFolder(WindowsPathMapper(systemRoot_)).list();
}

std::u16string OfflineEventLogService::logFileOf(const std::u16string &logName) {
  const fs::path file = logFile(logName);
  if (file.empty())
    return {};
  const fs::path relative = file.lexically_relative(systemRoot_);
  if (relative.empty() || *relative.begin() == "..")
    return {};
  return relative.generic_u16string();
}

fs::path OfflineEventLogService::logFile(const std::u16string &logName, std::string &why) const {
  // A name the registry does not list may be a channel of the channel folder (so may a standard
  // log's name, on a system folder without a registry).
  const ChannelLogFolder channels{WindowsPathMapper(systemRoot_)};
  const bool listed = registryLists(logName);
  if (!listed)
    if (const auto channel = channels.find(logName))
      return *channel;
  std::u16string log = logName;
  fs::path registered;
  std::string rejected;
  bool unfollowable = false;
  const bool known = registeredLog(logName, log, registered, rejected, unfollowable);
  if (!registered.empty())
    return registered;
  if (unfollowable) {
    why = rejected;
    return {};
  }
  // A registered log whose key names no file is kept, since Vista, in the channel folder under
  // its own name.
  if (listed && rejected.empty())
    if (const auto channel = channels.find(log))
      return *channel;
  // The default files of the three standard logs; without a registry any other name opens the
  // Application log, while a registered log of another name has no default file.
  const std::string name = asciiUpper(log);
  if (known && name != "APPLICATION" && name != "SYSTEM" && name != "SECURITY") {
    why = rejected.empty() ? "the registry names no file for log " + utf16ToUtf8(log) +
                                 " and the channel folder System32/winevt/Logs holds no " +
                                 utf16ToUtf8(ChannelLogFolder::fileOfChannel(log))
                           : rejected;
    return {};
  }
  const char16_t *file = u"AppEvent.Evt";
  if (name == "SYSTEM")
    file = u"SysEvent.Evt";
  else if (name == "SECURITY")
    file = u"SecEvent.Evt";
  // Matched without regard to case, and only when it resolves inside the root, links included.
  if (const auto found = WindowsPathMapper(systemRoot_).resolve({u"System32", u"config", file}))
    return *found;
  why = (rejected.empty() ? std::string() : rejected + "; ") + "no default file System32/config/" +
        utf16ToUtf8(file) + " inside the system root " + systemRoot_.string() +
        " (missing, or a link leading out of it)";
  return {};
}

EventLogHandle OfflineEventLogService::open(const std::u16string &machine,
                                            const std::u16string &logName) {
  lastReason_.clear();
  // An offline system has no other computers to reach.
  if (!machine.empty())
    return fail(kErrorRpcServerUnavailable);
  std::string why;
  const fs::path file = logFile(logName, why);
  if (file.empty()) {
    lastReason_ = why;
    return fail(kErrorFileNotFound);
  }
  return openFile(file);
}

EventLogHandle OfflineEventLogService::openBackup(const std::u16string &path) {
  lastReason_.clear();
  if (path.empty()) {
    lastReason_ = "no file name given";
    return fail(kErrorFileNotFound);
  }
  return openFile(fs::path(path));
}

EventLogHandle OfflineEventLogService::openFile(const fs::path &file) {
  // An .evtx file may be of any size (it is read a chunk at a time); a classic log's size is
  // bounded by its 32-bit offsets, checked once the signature has told the two apart.
  FileBytes in;
  if (!in.open(file, std::numeric_limits<std::uint64_t>::max())) {
    lastReason_ = in.reason();
    return fail(in.error());
  }
  std::error_code ec;
  const fs::path path = fs::absolute(file, ec);
  const auto written = fs::last_write_time(file, ec);
  if ((loaded_.image || loaded_.evtx) && loaded_.path == path && loaded_.size == in.size() &&
      loaded_.written == written)
    return loaded_.evtx ? openImage(loaded_.evtx, ByteWindow(std::move(in), EvtxChunk::size), path)
                        : openImage(loaded_.image, ByteWindow(std::move(in)));

  // The header decides before the rest of the file is read.
  const std::size_t headLength =
      static_cast<std::size_t>(std::min<std::uint64_t>(in.size(), EvtLogImage::headerSize));
  std::vector<std::uint8_t> bytes(headLength);
  if (!in.readAt(0, bytes)) {
    lastReason_ = in.reason();
    return fail(kErrorEventLogFileCorrupt);
  }
  const bool evtx = EvtxLogImage::hasSignature(bytes);
  if (!evtx && in.size() > EvtLogImage::maxFileSize) {
    // A file too large for a classic log's 32-bit offsets is not one.
    FileBytes bounded;
    bounded.open(file, EvtLogImage::maxFileSize);
    lastReason_ = bounded.reason();
    return fail(kErrorEventLogFileCorrupt);
  }
  if (!evtx && (in.size() < EvtLogImage::headerSize + EvtLogImage::eofRecordSize ||
                !EvtLogImage::validHeader(bytes))) {
    lastReason_ = file.string() + ": not a classic event log (bad header)";
    return fail(kErrorEventLogFileCorrupt);
  }
  LoadedFile loaded{path, in.size(), written, nullptr, nullptr};
  EventLogHandle handle = noEventLog;
  std::string readFailure;
  if (evtx) {
    // An .evtx log is read a chunk at a time, through a window of one chunk.
    ByteWindow window(std::move(in), EvtxChunk::size);
    auto image = std::make_shared<EvtxLogImage>();
    const auto cancelled = [this] {
      if (beforeChunk_)
        beforeChunk_();
      return cancelFlag_ != nullptr && cancelFlag_->load(std::memory_order_relaxed);
    };
    if (const std::uint32_t code = image->load(window, cancelled); code != 0) {
      readFailure =
          code == kErrorCancelled ? file.string() + ": loading cancelled" : window.reason();
      fail(code);
    } else {
      loaded.evtx = image;
      handle = openImage(std::move(image), std::move(window), path);
    }
  } else {
    // A classic log's records are located through a window onto the file, which the handle
    // then copies them through.
    ByteWindow window(std::move(in));
    auto image = std::make_shared<EvtLogImage>();
    if (const std::uint32_t code = image->load(window); code != 0) {
      readFailure = window.reason();
      fail(code);
    } else {
      loaded.image = image;
      handle = openImage(std::move(image), std::move(window));
    }
  }
  if (handle == noEventLog) {
    lastReason_ = !readFailure.empty()
                      ? readFailure
                      : file.string() + (evtx ? ": an .evtx log that cannot be read (damaged)"
                                              : ": not a classic event log (no end-of-file "
                                                "record, no record)");
    return handle;
  }
  loaded_ = std::move(loaded);
  return handle;
}

EventLogHandle OfflineEventLogService::openBytes(std::vector<std::uint8_t> bytes) {
  return loadAndOpen(std::move(bytes), nullptr);
}

EventLogHandle OfflineEventLogService::loadAndOpen(std::vector<std::uint8_t> bytes,
                                                   LoadedFile *loaded) {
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

EventLogHandle OfflineEventLogService::openImage(std::shared_ptr<const EvtLogImage> image,
                                                 std::optional<ByteWindow> file) {
  auto log = std::make_unique<OpenLog>();
  log->image = std::move(image);
  log->file = std::move(file);
  const EventLogHandle handle = nextHandle_++;
  logs_.emplace(handle, std::move(log));
  lastError_ = kErrorSuccess;
  lastReason_.clear();
  return handle;
}

std::uint64_t OfflineEventLogService::skippedRecords(EventLogHandle log) const {
  const auto found = logs_.find(log);
  if (found == logs_.end())
    return 0;
  const OpenLog &open = *found->second;
  // Records of an .evtx log that do not decode are found as the handle reads them.
  return open.evtx ? open.evtx->skippedRecords() + open.evtxFile->lostRecords()
                   : open.image->lostRecords();
}

EventLogHandle OfflineEventLogService::openImage(std::shared_ptr<const EvtxLogImage> evtx,
                                                 std::optional<ByteWindow> file,
                                                 const fs::path &path) {
  auto log = std::make_unique<OpenLog>();
  // The cursor decodes the chunks ahead of the reader through a window of its own onto the
  // file, opened again.
  const auto reopen = [path]() -> std::optional<ByteWindow> {
    FileBytes again;
    if (!again.open(path, std::numeric_limits<std::uint64_t>::max()))
      return std::nullopt;
    return ByteWindow(std::move(again), EvtxChunk::size);
  };
  if (file)
    log->evtxFile.emplace(std::move(*file), reopen);
  else
    log->evtxFile.emplace(evtx->memoryCursor());
  log->evtx = std::move(evtx);
  const EventLogHandle handle = nextHandle_++;
  logs_.emplace(handle, std::move(log));
  lastError_ = kErrorSuccess;
  return handle;
}

bool OfflineEventLogService::close(EventLogHandle log) {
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
  if (sequential == seek || forwards == backwards || (buffer == nullptr && bufferSize != 0)) {
    lastError_ = kErrorInvalidParameter;
    return false;
  }

  Records image{open.image.get(),
                open.evtx.get(),
                open.file ? &*open.file : nullptr,
                open.evtxFile ? &*open.evtxFile : nullptr,
                0,
                {}};
  const std::size_t count = image.recordCount();
  std::uint32_t length = 0;
  // The record to deliver first; count stands for "none". Records that cannot be decoded are
  // passed over as if they were not there.
  std::size_t index = count;
  Records::Fetch got = Records::Fetch::Lost;
  if (seek) {
    for (std::size_t i = 0; i < count; ++i)
      if (image.recordNumber(i) == recordOffset &&
          (got = image.fetch(i, forwards, length)) != Records::Fetch::Lost) {
        index = i;
        break;
      }
    if (index == count) {
      lastError_ = kErrorInvalidParameter;
      return false;
    }
  } else {
    if (!open.started)
      index = count == 0 ? count : (forwards ? 0 : count - 1);
    else if (forwards)
      index = open.last + 1;
    else
      index = open.last == 0 ? count : open.last - 1;
    for (; index < count && (got = image.fetch(index, forwards, length)) == Records::Fetch::Lost;
         index = forwards ? index + 1 : (index == 0 ? count : index - 1)) {
      open.started = true;
      open.last = index;
    }
  }
  if (index >= count) {
    lastError_ = kErrorHandleEof;
    return false;
  }
  if (got == Records::Fetch::Changed) {
    lastError_ = kErrorEventLogFileChanged;
    return false;
  }
  if (length > bufferSize) {
    bytesNeeded = length;
    lastError_ = kErrorInsufficientBuffer;
    return false;
  }

  // As many whole records as fit, in the requested direction.
  auto *out = static_cast<std::uint8_t *>(buffer);
  std::uint32_t used = 0;
  for (;;) {
    const bool changed = got == Records::Fetch::Changed;
    if (got == Records::Fetch::Record && length > bufferSize - used)
      break;
    if (changed || (got == Records::Fetch::Record && !image.copy(out + used))) {
      // The records copied before it are delivered; the next read fails on it again.
      if (used != 0)
        break;
      lastError_ = kErrorEventLogFileChanged;
      return false;
    }
    if (got == Records::Fetch::Record)
      used += length;
    open.started = true;
    open.last = index;
    if (forwards ? index + 1 >= count : index == 0)
      break;
    index = forwards ? index + 1 : index - 1;
    got = image.fetch(index, forwards, length);
  }
  bytesRead = used;
  lastError_ = kErrorSuccess;
  return true;
}

} // namespace quillmark
