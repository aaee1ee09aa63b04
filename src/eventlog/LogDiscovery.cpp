// Discovery of the registered logs and the reader's registry connection.
#include "eventlog/EventLogReader.h"

#include "eventlog/TextCase.h"
#include "platform/Registry.h"

namespace quillmark {

namespace {

// The name buffer: 256 characters, 512 bytes.
constexpr std::uint32_t NameBufferChars = 256;

} // namespace

std::int32_t TEventLog::DiscoverContainers() {
  // 1.
  std::u16string connectionName;
  if (!FMachine.empty())
    connectionName = FMachine.find(u"\\\\") != std::u16string::npos ? FMachine : u"\\\\" + FMachine;
  // 2.
  FLC.clear();
  std::int32_t result = 0;
  // A platform without a registry lists the three standard logs, as a failed connection does.
  if (FPlatform.registry == nullptr) {
    for (const char16_t *name : {u"Application", u"Security", u"System"})
      AddContainer({name, u""});
    return result;
  }
  Registry &registry = *FPlatform.registry;
  // 3.
  if (hkLM == 0) {
    RegistryKey connection = kNoRegistryKey;
    const std::uint32_t code = registry.connect(connectionName, connection);
    if (code != 0) {
      for (const char16_t *name : {u"Application", u"Security", u"System"})
        AddContainer({name, u""});
      return static_cast<std::int32_t>(code);
    }
    hkLM = connection;
  }
  // 4.
  RegistryKey logsRoot = kNoRegistryKey;
  if (registry.openKey(hkLM, u"SYSTEM\\CurrentControlSet\\Services\\EventLog", logsRoot) != 0)
    return result;
  // 5.
  char16_t buffer[NameBufferChars];
  for (std::uint32_t index = 0;; ++index) {
    std::uint32_t chars = NameBufferChars;
    if (registry.enumKey(logsRoot, index, buffer, chars) != 0)
      break;
    const std::u16string name(buffer, std::min(chars, NameBufferChars - 1));
    // 5.1
    RegistryKey logKey = kNoRegistryKey;
    if (registry.openKey(logsRoot, name, logKey) != 0)
      continue;
    // 5.2 - 5.3 A value that does not fit leaves an empty file name.
    TLogContainer container{name, u""};
    buffer[0] = 0;
    std::uint32_t size = NameBufferChars * 2;
    if (registry.queryValue(logKey, u"File", nullptr, reinterpret_cast<std::uint8_t *>(buffer),
                            &size) == 0) {
      std::size_t length = 0;
      const std::size_t limit = std::min<std::size_t>(size / 2, NameBufferChars);
      while (length < limit && buffer[length] != 0)
        ++length;
      container.Filename.assign(buffer, length);
    }
    AddContainer(container);
    // 5.4
    registry.closeKey(logKey);
  }
  // 6.
  registry.closeKey(logsRoot);
  return result;
}

void TEventLog::SetMachine(const std::u16string &Value) {
  // 1. - 2. Another computer: drop the connection so the next use connects anew.
  const bool same = SameTextAscii(Value, FMachine);
  if (!same)
    CloseRegistryConnection();
  // 3.
  FMachine = Value;
}

void TEventLog::CloseRegistryConnection() {
  if (hkLM != 0 && FPlatform.registry != nullptr)
    FPlatform.registry->closeKey(hkLM);
  hkLM = 0;
}

} // namespace quillmark
