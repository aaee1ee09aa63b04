// The event log service over the .evt and .evtx files of an offline Windows system folder.
#pragma once

#include "platform/EventLogService.h"
#include "platform/offline/files/ByteWindow.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillmark {

class EvtLogImage;
class EvtxLogImage;
class Registry;
class Environment;

// Serves the logs of a system root and saved log files by path. A log's file is the one its
// registry key's "File" value names (environment references expanded, mapped into the root);
// without a registry, a key or a value naming an existing file it is the default file
// (System32/config/AppEvent.Evt, SysEvent.Evt, SecEvent.Evt, names matched without regard to
// case). A value naming a file outside the system's Windows folder (another drive) cannot be
// followed: the log then has no file, not the default one. Every file of the root must resolve
// inside it, symbolic links included. A file that starts with the EVTX signature is read as an
// .evtx log whatever its name, its events served as classic records; any other as a classic .evt
// log, whose header is checked before the rest is read. Either kind's records are located when it
// is opened, reading the file through a bounded window, and each handle copies them from the file
// through a window of its own as it delivers them: memory stays bounded whatever the size of the
// file. A read that finds a record no longer where it was located (the file changed or got shorter
// since the open) fails with 1503. The file opened last stays loaded (an .evtx file's records, a
// classic log's record positions), so opening it again while its size and time stamp are unchanged
// costs no more than opening the file.
// A name the registry does not list opens the channel log of that name when the channel folder
// (System32/winevt/Logs) has its file, as Microsoft-Windows-Sysmon/Operational opens
// Microsoft-Windows-Sysmon%4Operational.evtx.
class OfflineEventLogService : public EventLogService {
public:
  explicit OfflineEventLogService(std::filesystem::path systemRoot, Registry *registry = nullptr,
                                  Environment *environment = nullptr);
  ~OfflineEventLogService() override;

  EventLogHandle open(const std::u16string &machine, const std::u16string &logName) override;
  EventLogHandle openBackup(const std::u16string &path) override;
  bool read(EventLogHandle log, std::uint32_t flags, std::uint32_t recordOffset, void *buffer,
            std::uint32_t bufferSize, std::uint32_t &bytesRead,
            std::uint32_t &bytesNeeded) override;
  bool close(EventLogHandle log) override;
  std::uint32_t lastError() const override { return lastError_; }
  std::uint64_t skippedRecords(EventLogHandle log) const override;
  // The .evtx files of the channel folder by their channel names.
  std::vector<ChannelLogFile> channelLogs() override;
  std::u16string logFileOf(const std::u16string &logName) override;
  // Why the last open failed, naming the file and where its name came from; empty after a
  // success.
  std::string lastReason() const override { return lastReason_; }
  // Watched before each chunk while an .evtx file loads.
  void setCancelFlag(const std::atomic<bool> *flag) override { cancelFlag_ = flag; }
  // Called before each chunk an .evtx file's load reads, before the cancel flag is looked at:
  // lets a test set the flag midway through a load.
  void setBeforeChunkHook(std::function<void()> hook) { beforeChunk_ = std::move(hook); }

  // Opens a log held in memory, as if it were a saved log file with these bytes.
  EventLogHandle openBytes(std::vector<std::uint8_t> bytes);

  const std::filesystem::path &systemRoot() const { return systemRoot_; }

  // The file of a log under the root: the file of logName when the registry knows the log (the
  // channel folder's file of that name when its key has no "File" value); else the channel
  // folder's file of that channel; else, for one of the three standard logs, its default file;
  // else the Application log's.
  // Empty when the root does not hold it; a file reached through a symbolic link counts only
  // when the link resolves inside the root.
  std::filesystem::path logFile(const std::u16string &logName) const;
  // The same, with why there is none in why.
  std::filesystem::path logFile(const std::u16string &logName, std::string &why) const;

private:
  struct OpenLog;

  EventLogHandle openFile(const std::filesystem::path &file);
  EventLogHandle fail(std::uint32_t code);
  // Whether the registry has a key for logName under the logs root.
  bool registryLists(const std::u16string &logName) const;
  // The registered log that logName opens and the file its "File" value names (empty when
  // that names no existing file inside the root, with why in rejected; unfollowable when it
  // names a file outside the Windows folder, which then stands for no file at all); false
  // without a registry.
  bool registeredLog(const std::u16string &logName, std::u16string &log,
                     std::filesystem::path &file, std::string &rejected, bool &unfollowable) const;

  struct LoadedFile {
    std::filesystem::path path;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written;
    std::shared_ptr<const EvtLogImage> image;
    std::shared_ptr<const EvtxLogImage> evtx;
  };

  // An open log of image, its records copied from file when it was loaded from one.
  EventLogHandle openImage(std::shared_ptr<const EvtLogImage> image,
                           std::optional<ByteWindow> file = std::nullopt);
  // An .evtx log's records are decoded ahead through another window onto path.
  EventLogHandle openImage(std::shared_ptr<const EvtxLogImage> evtx,
                           std::optional<ByteWindow> file = std::nullopt,
                           const std::filesystem::path &path = {});
  // Loads bytes as the kind of log their signature says; noEventLog (and lastError) when
  // they are not a log.
  EventLogHandle loadAndOpen(std::vector<std::uint8_t> bytes, LoadedFile *loaded);

  std::filesystem::path systemRoot_;
  Registry *registry_;
  Environment *environment_;
  LoadedFile loaded_;
  const std::atomic<bool> *cancelFlag_ = nullptr;
  std::function<void()> beforeChunk_;
  std::map<EventLogHandle, std::unique_ptr<OpenLog>> logs_;
  EventLogHandle nextHandle_ = 1;
  std::uint32_t lastError_ = 0;
  std::string lastReason_;
};

} // namespace quillmark
