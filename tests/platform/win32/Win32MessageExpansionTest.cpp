// Message text expansion over the system's registry, environment, file tests and message
// modules, against the offline layer over a copy of the sample system: the sample's event
// sources are registered in the system's registry (their module lists naming the copy through a
// variable of our own instead of SystemRoot and windir), the copy gets the system's own
// kernelbase.dll so that both sides fall back on the same system message table, and for every
// source, message and category both give the same texts.
#include "eventlog/EventLogReader.h"
#include "eventlog/MessageExpansion.h"
#include "platform/Registry.h"
#include "platform/offline/OfflineSystem.h"
#include "platform/win32/WideText.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>
#include <windows.h>

namespace quillmark {
namespace {

namespace fs = std::filesystem;

const std::u16string kLogsRoot = u"SYSTEM\\CurrentControlSet\\Services\\EventLog";
// The system's log names under which the copies are registered: the sample's names with this
// prefix, so that no log of the system is touched.
const std::u16string kLogPrefix = u"QmFidelity";
// The variable that names the copy's folder, standing for SystemRoot in the module lists.
const std::u16string kRootVariable = u"QMFIDELITYROOT";

struct Source {
  std::u16string log;
  std::u16string name;
  std::vector<std::pair<std::u16string, std::u16string>> values; // module list values
};

std::u16string upper(std::u16string text) {
  for (char16_t &c : text)
    if (c >= u'a' && c <= u'z')
      c = static_cast<char16_t>(c - 32);
  return text;
}

// Every reference to the Windows folder (SystemRoot or windir, in either form and any letter
// case) names our variable instead.
std::u16string redirect(const std::u16string &moduleList) {
  std::u16string text = moduleList;
  for (const std::u16string name : {u"SYSTEMROOT", u"WINDIR"}) {
    const std::pair<std::u16string, std::u16string> forms[] = {
        {u"%" + name + u"%", u"%" + kRootVariable + u"%"}, {u"\\" + name, u"\\" + kRootVariable}};
    for (const auto &[from, to] : forms)
      for (std::size_t at = upper(text).find(from); at != std::u16string::npos;
           at = upper(text).find(from, at + to.size()))
        text.replace(at, from.size(), to);
  }
  return text;
}

std::vector<std::u16string> subkeys(Registry &registry, RegistryKey key) {
  std::vector<std::u16string> names;
  for (std::uint32_t index = 0;; ++index) {
    char16_t name[256];
    std::uint32_t chars = 256;
    if (registry.enumKey(key, index, name, chars) != 0)
      return names;
    names.emplace_back(name, chars);
  }
}

// The sample's event sources with their module lists, read through the offline registry.
std::vector<Source> sampleSources(OfflineSystem &sample) {
  std::vector<Source> sources;
  Registry &registry = sample.registry();
  RegistryKey hklm = kNoRegistryKey;
  RegistryKey logs = kNoRegistryKey;
  if (registry.connect(u"", hklm) != 0 || registry.openKey(hklm, kLogsRoot, logs) != 0)
    return sources;
  for (const std::u16string &log : subkeys(registry, logs)) {
    RegistryKey logKey = kNoRegistryKey;
    registry.openKey(logs, log, logKey);
    for (const std::u16string &name : subkeys(registry, logKey)) {
      RegistryKey sourceKey = kNoRegistryKey;
      registry.openKey(logKey, name, sourceKey);
      Source source{log, name, {}};
      for (const char16_t *value : {u"EventMessageFile", u"CategoryMessageFile"}) {
        std::uint8_t data[8192];
        std::uint32_t bytes = sizeof data;
        if (registry.queryValue(sourceKey, value, nullptr, data, &bytes) == 0)
          source.values.emplace_back(
              value, win32::fromWideBuffer(reinterpret_cast<const wchar_t *>(data), bytes / 2));
      }
      registry.closeKey(sourceKey);
      sources.push_back(source);
    }
    registry.closeKey(logKey);
  }
  registry.closeKey(logs);
  registry.closeKey(hklm);
  return sources;
}

class Win32MessageExpansionTest : public ::testing::Test {
protected:
  void SetUp() override {
    sampleRoot_ = fs::absolute(fs::path(QM_SAMPLE_ROOT_FOR_TESTS));
    if (!fs::exists(sampleRoot_ / "System32" / "config" / "SYSTEM.reg"))
      GTEST_SKIP() << "sample not generated";
    // The copy lives in a short folder of its own, so that its path holds nothing the module
    // list expansion could take for a variable.
    wchar_t drive[MAX_PATH];
    GetSystemWindowsDirectoryW(drive, MAX_PATH);
    copyRoot_ =
        fs::path(std::wstring(drive, 3)) / ("qmfidelity" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(copyRoot_);
    fs::copy(sampleRoot_ / "System32", copyRoot_ / "System32",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    fs::copy_file(fs::path(std::wstring(system, length)) / "kernelbase.dll",
                  copyRoot_ / "System32" / "kernelbase.dll", fs::copy_options::overwrite_existing);
    SetEnvironmentVariableW(win32::wide(kRootVariable),
                            copyRoot_.make_preferred().wstring().c_str());

    sample_ = std::make_unique<OfflineSystem>(copyRoot_);
    sources_ = sampleSources(*sample_);
    for (const Source &source : sources_) {
      const std::u16string path = kLogsRoot + u"\\" + kLogPrefix + source.log + u"\\" + source.name;
      HKEY key = nullptr;
      ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, win32::wide(path), 0, nullptr, 0, KEY_WRITE,
                                nullptr, &key, nullptr),
                ERROR_SUCCESS)
          << "the test needs to write HKEY_LOCAL_MACHINE";
      for (const auto &[name, list] : source.values) {
        const std::u16string text = redirect(list);
        RegSetValueExW(key, win32::wide(name), 0, REG_EXPAND_SZ,
                       reinterpret_cast<const BYTE *>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
      }
      RegCloseKey(key);
      createdLogs_.push_back(kLogPrefix + source.log);
    }
  }

  void TearDown() override {
    for (const std::u16string &log : createdLogs_)
      RegDeleteTreeW(HKEY_LOCAL_MACHINE, win32::wide(kLogsRoot + u"\\" + log));
    SetEnvironmentVariableW(win32::wide(kRootVariable), nullptr);
    std::error_code ignored;
    if (!copyRoot_.empty())
      fs::remove_all(copyRoot_, ignored);
  }

  fs::path sampleRoot_;
  fs::path copyRoot_;
  std::unique_ptr<OfflineSystem> sample_;
  std::vector<Source> sources_;
  std::vector<std::u16string> createdLogs_;
};

std::string narrow(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text)
    out += c == u'\r' ? '|' : (c < 0x20 || c > 0x7E ? '?' : static_cast<char>(c));
  return out;
}

TEST_F(Win32MessageExpansionTest, SystemExpandsTheSampleSourcesAsTheOfflineLayer) {
  ASSERT_FALSE(sources_.empty());
  Platform offlinePlatform = defaultPlatform();
  sample_->install(offlinePlatform);

  // Event numbers of the sample's messages (severity bits included), some that no module holds,
  // and category numbers around the sample's.
  const std::uint32_t events[] = {1,          2,          3,          100,        1000,
                                  1001,       1002,       1003,       1004,       1005,
                                  2000,       2001,       0x40000100, 0x400003E8, 0x400003E9,
                                  0x800003EA, 0xC00003EB, 0xC0000101, 4242};
  const std::uint16_t categories[] = {0, 1, 2, 3, 4, 9};
  const std::vector<std::u16string_view> inserts[] = {
      {}, {u"alpha"}, {u"alpha", u"", u"gamma"}, {u"one\rtwo", u"three"}};

  int compared = 0;
  int differing = 0;
  int withText = 0;
  std::ostringstream differences;
  for (const Source &source : sources_) {
    TEventLog offline(true, offlinePlatform);
    offline.SetSourceName(source.log);
    TEventLog system(true);
    system.SetSourceName(kLogPrefix + source.log);
    for (const std::uint32_t event : events)
      for (const std::uint16_t category : categories)
        for (const auto &strings : inserts) {
          std::u16string offlineCategory, offlineDescription, systemCategory, systemDescription;
          ExpandMessageTexts(offline, source.name, event, category, strings, offlineCategory,
                             offlineDescription);
          ExpandMessageTexts(system, source.name, event, category, strings, systemCategory,
                             systemDescription);
          ++compared;
          if (!systemCategory.empty() || !systemDescription.empty())
            ++withText;
          if (offlineCategory == systemCategory && offlineDescription == systemDescription)
            continue;
          if (++differing <= 15)
            differences << "\n  " << narrow(source.log) << "/" << narrow(source.name) << " event 0x"
                        << std::hex << event << std::dec << " category " << category << ": system ["
                        << narrow(systemCategory) << "] [" << narrow(systemDescription)
                        << "], offline [" << narrow(offlineCategory) << "] ["
                        << narrow(offlineDescription) << "]";
        }
  }
  std::printf("expansion fidelity: %d expansions compared, %d with texts\n", compared, withText);
  EXPECT_GT(withText, compared / 4);
  EXPECT_EQ(differing, 0) << differences.str();
}

} // namespace
} // namespace quillmark
