// Shared pieces of the window tests: offline system roots with generated Application logs,
// scripted dialogs, pinned regional formats and time zone.
#pragma once

#include "EvtGenerator.h"
#include "StrftimeFormats.h"
#include "app/window/DialogProvider.h"
#include "app/window/FileDialog.h"
#include "app/window/ScreenCursor.h"
#include "platform/CivilTime.h"
#include "platform/Platform.h"
#include "platform/RegionalFormats.h"
#include "platform/offline/OfflineSystem.h"
#ifdef _WIN32
#include "platform/win32/Win32TimeZoneService.h"
#else
#include "platform/posix/OfflineTimeZoneService.h"
#endif

#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

namespace quillmark::test {

// Seconds since 1970 of a UTC calendar time.
inline std::uint32_t utcSeconds(int year, int month, int day, int hour = 0, int minute = 0,
                                int second = 0) {
  return static_cast<std::uint32_t>(daysFromCivil(year, month, day) * 86400 + hour * 3600 +
                                    minute * 60 + second);
}

// One stored event of the test logs.
inline GeneratedEvent storedEvent(std::uint16_t type, std::u16string source, std::uint32_t time,
                                  std::uint32_t id, std::vector<std::u16string> strings = {},
                                  std::uint16_t category = 0, const char *sid = nullptr) {
  GeneratedEvent e;
  e.eventType = type;
  e.source = std::move(source);
  e.timeGenerated = time;
  e.timeWritten = time;
  e.eventId = id;
  e.category = category;
  e.computer = u"TESTHOST";
  e.strings = std::move(strings);
  if (sid != nullptr)
    e.sid = sidFromText(sid);
  return e;
}

// Stored event types.
inline constexpr std::uint16_t kError = 1, kWarning = 2, kInformation = 4, kAuditSuccess = 8,
                               kAuditFailure = 16;

// An offline system root in a temporary folder, with an Application log made of the events
// (oldest first) and no registry, and the platform that reads it. Local time is the process's
// zone: on Windows the system's (Wine follows TZ of the environment it was started in).
class TestRoot {
public:
  explicit TestRoot(const std::vector<GeneratedEvent> &events, bool withLog = true) {
    if (withLog)
      writeLog(writeEvtLog(events, LogLayout{}).bytes);
    install();
  }
  // A root whose Application log file holds these bytes: an .evtx log is read as one whatever
  // its file's name.
  struct LogFile {
    explicit LogFile(std::vector<std::uint8_t> fileBytes) : bytes(std::move(fileBytes)) {}
    std::vector<std::uint8_t> bytes;
  };
  explicit TestRoot(const LogFile &logFile) {
    writeLog(logFile.bytes);
    install();
  }

  Platform &platform() { return platform_; }
  QString folder() const { return dir_.path(); }
  // The root's event log service, for the hooks a test sets on it.
  OfflineEventLogService &eventLog() { return system_->eventLog(); }

private:
  void writeLog(const std::vector<std::uint8_t> &bytes) {
    const std::filesystem::path config =
        std::filesystem::path(dir_.path().toStdString()) / "System32" / "config";
    std::filesystem::create_directories(config);
    std::ofstream(config / "AppEvent.Evt", std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  void install() {
    std::filesystem::create_directories(std::filesystem::path(dir_.path().toStdString()) /
                                        "System32" / "config");
    system_ = std::make_unique<OfflineSystem>(dir_.path().toStdString());
    system_->install(platform_);
    platform_.timeZone = &timeZone_;
  }

  QTemporaryDir dir_;
  std::unique_ptr<OfflineSystem> system_;
#ifdef _WIN32
  Win32TimeZoneService timeZone_;
#else
  OfflineTimeZoneService timeZone_;
#endif
  Platform platform_;
};

// The platform that reads an existing offline system folder, in the process's zone as TestRoot's.
class FolderPlatform {
public:
  explicit FolderPlatform(const std::string &folder) : system_(folder) {
    system_.install(platform_);
    platform_.timeZone = &timeZone_;
  }
  Platform &platform() { return platform_; }

private:
  OfflineSystem system_;
#ifdef _WIN32
  Win32TimeZoneService timeZone_;
#else
  OfflineTimeZoneService timeZone_;
#endif
  Platform platform_;
};

// Dialogs answered by the test: each file dialog takes the next scripted answer (none left:
// cancelled); messages and errors are recorded with the cursor shown at the time.
class ScriptedDialogs : public DialogProvider {
public:
  struct Message {
    MessageKind kind;
    QString text;
    CursorShape cursor;
  };
  struct FileDialogSeen {
    FileDialog::Kind kind;
    QString initialDir;
    QString fileName;
    QString defaultExt;
    QString filter;
    bool overwritePrompt;
  };

  // The next file dialog is confirmed with this file.
  void choose(const QString &file) {
    answers_.push_back([file](FileDialog &d) {
      d.FileName = file;
      return true;
    });
  }
  // The next file dialog is cancelled.
  void cancel() {
    answers_.push_back([](FileDialog &) { return false; });
  }

  bool executeFileDialog(QWidget *, FileDialog &dialog) override {
    fileDialogs.push_back({dialog.kind(), dialog.InitialDir, dialog.FileName, dialog.defaultExt,
                           dialog.filter, dialog.overwritePrompt});
    if (answers_.empty())
      return false;
    auto answer = std::move(answers_.front());
    answers_.pop_front();
    return answer(dialog);
  }
  void showMessage(QWidget *, MessageKind kind, const QString &text) override {
    messages.push_back({kind, text, Screen::cursor()});
  }

  std::vector<Message> messages;
  std::vector<FileDialogSeen> fileDialogs;

private:
  std::deque<std::function<bool(FileDialog &)>> answers_;
};

// Installs scripted dialogs for one test and puts the toolkit's back afterwards.
class DialogScript {
public:
  DialogScript() : dialogs_(std::make_shared<ScriptedDialogs>()) { setDialogProvider(dialogs_); }
  ~DialogScript() { setDialogProvider(nullptr); }
  DialogScript(const DialogScript &) = delete;
  DialogScript &operator=(const DialogScript &) = delete;
  ScriptedDialogs *operator->() const { return dialogs_.get(); }
  ScriptedDialogs &operator*() const { return *dialogs_; }

private:
  std::shared_ptr<ScriptedDialogs> dialogs_;
};

// Day/month/year dates, 24-hour times, and UTC as the local zone, for the whole test program.
// Windows takes its zone from the system when the program starts: its runs set TZ=UTC there.
inline void pinRegionalSettings() {
#ifdef _WIN32
  ::_putenv_s("TZ", "UTC");
  ::_tzset();
#else
  ::setenv("TZ", "UTC", 1);
  ::tzset();
#endif
  setRegionalFormats(std::make_shared<StrftimeFormats>("%d/%m/%Y", "%H:%M:%S"));
}

} // namespace quillmark::test
