// The bundle of platform services the reader and the tools work through.
#pragma once

namespace quillmark {

class EventLogService;
class TimeZoneService;
class Registry;
class MessageModules;
class Environment;
class FileSystem;
class AccountLookup;

// Every service the library reaches the operating system through. Callers may copy the
// default bundle and replace single services (tests put in-memory fakes here).
struct Platform {
  EventLogService *eventLog = nullptr;
  TimeZoneService *timeZone = nullptr;
  Registry *registry = nullptr;
  MessageModules *messageModules = nullptr;
  Environment *environment = nullptr;
  FileSystem *fileSystem = nullptr;
  AccountLookup *accounts = nullptr;
};

// The process's platform: the real system on Windows, the offline system root elsewhere.
Platform &defaultPlatform();

} // namespace quillmark
