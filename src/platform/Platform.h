// The bundle of platform services the reader and the tools work through.
#pragma once

namespace quillmark {

class EventLogService;
class TimeZoneService;

// Every service the library reaches the operating system through. Callers may copy the
// default bundle and replace single services (tests put in-memory fakes here).
struct Platform {
  EventLogService *eventLog = nullptr;
  TimeZoneService *timeZone = nullptr;
};

// The process's platform: the real system on Windows, the offline system root elsewhere.
Platform &defaultPlatform();

} // namespace quillmark
