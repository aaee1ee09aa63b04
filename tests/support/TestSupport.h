// Helpers shared by the tests: environment scopes, fixture paths, temporary folders, files and
// text.
#pragma once

#include "EvtGenerator.h"
#include "TempFolder.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace quillmark::test {

// True when the program runs under Wine, whose saved-log functions are stubs: any existing file
// opens, and every read ends at once.
inline bool underWine() {
#ifdef _WIN32
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

// Why a test of reading saved logs through the system cannot run here.
inline constexpr const char *wineSavedLogStub =
    "Wine's saved-log reading is a stub (any file opens, no records)";

// Sets (or unsets, with nullptr) an environment variable for the scope; TZ changes are made
// known to the C library at once.
class ScopedEnv {
public:
  ScopedEnv(const char *name, const char *value) : name_(name) {
    if (const char *old = std::getenv(name))
      old_ = old;
    set(value);
  }
  ~ScopedEnv() { set(old_ ? old_->c_str() : nullptr); }
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
  void set(const char *value) {
#ifdef _WIN32
    // An empty value removes the variable.
    ::_putenv_s(name_.c_str(), value != nullptr ? value : "");
    ::_tzset();
#else
    if (value != nullptr)
      ::setenv(name_.c_str(), value, 1);
    else
      ::unsetenv(name_.c_str());
    ::tzset();
#endif
  }
  std::string name_;
  std::optional<std::string> old_;
};

// The folder of real fixtures (empty when the build was not told of one).
inline std::filesystem::path realFixtures() {
#ifdef QM_REAL_FIXTURES
  return QM_REAL_FIXTURES;
#else
  return {};
#endif
}

// A real fixture's path, or empty when it is absent (the test then skips).
inline std::filesystem::path realFixture(const char *name) {
  const std::filesystem::path dir = realFixtures();
  if (dir.empty())
    return {};
  std::error_code ec;
  const std::filesystem::path file = dir / name;
  return std::filesystem::is_regular_file(file, ec) ? file : std::filesystem::path();
}

inline void writeFile(const std::filesystem::path &file, const std::vector<std::uint8_t> &bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> readFile(const std::filesystem::path &file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A plain event with distinct, recognisable fields.
inline GeneratedEvent sampleEvent(std::uint32_t n) {
  GeneratedEvent e;
  e.timeGenerated = 1262304000u + n * 61u; // from 2010-01-01
  e.eventId = 1000 + n;
  e.eventType = 4;
  e.category = static_cast<std::uint16_t>(n % 7);
  e.source = u"Source" + std::u16string(1, static_cast<char16_t>(u'A' + n % 5));
  e.computer = u"HOST";
  e.strings = {u"event " + std::u16string(1, static_cast<char16_t>(u'0' + n % 10))};
  return e;
}

inline std::vector<GeneratedEvent> sampleEvents(std::uint32_t count) {
  std::vector<GeneratedEvent> events;
  for (std::uint32_t i = 0; i < count; ++i)
    events.push_back(sampleEvent(i));
  return events;
}

inline std::u16string u16(const std::string &ascii) {
  return {ascii.begin(), ascii.end()};
}

} // namespace quillmark::test
