// Discovery of the registered logs and the reader's registry connection.
#include "eventlog/EventLogReader.h"

#include "platform/AsciiCase.h"
#include "platform/Registry.h"

namespace quillmark {

namespace {

// The name buffer: 256 characters, 512 bytes.
constexpr std::uint32_t kNameBufferChars = 256;

} // namespace

std::int32_t TEventLog::DiscoverContainers() {
  // An empty name connects to this computer; a remote name gets its leading backslashes.
  std::u16string connectionName;
  if (!FMachine.empty())
    connectionName = FMachine.find(u"\\\\") != std::u16string::npos ? FMachine : u"\\\\" + FMachine;
  FLC.clear();
  std::int32_t result = 0;
  // A platform without a registry lists the three standard logs, as a failed connection does.
  if (platform_.registry == nullptr) {
    for (const char16_t *name : {u"Application", u"Security", u"System"})
      AddContainer({name, u""});
    return result;
  }
  Registry &registry = *platform_.registry;
  // The connection stays open between discoveries; a failed one lists the standard logs and is
  // tried again next time.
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
  // Every subkey of the logs root is one registered log; without the root the list stays empty.
  RegistryKey logsRoot = kNoRegistryKey;
  if (registry.openKey(hkLM, u"SYSTEM\\CurrentControlSet\\Services\\EventLog", logsRoot) != 0)
    return result;
  // Subkeys in the registry's order until enumeration ends; one buffer serves the key name and
  // the "File" value.
  char16_t buffer[kNameBufferChars];
  for (std::uint32_t index = 0;; ++index) {
    std::uint32_t chars = kNameBufferChars;
    if (registry.enumKey(logsRoot, index, buffer, chars) != 0)
      break;
    const std::u16string name(buffer, std::min(chars, kNameBufferChars - 1));
    // A log key that cannot be opened (no access, for example) is left out.
    RegistryKey logKey = kNoRegistryKey;
    if (registry.openKey(logsRoot, name, logKey) != 0)
      continue;
    // The "File" value as stored, up to its first NUL; a missing value or one that does not fit
    // leaves an empty file name.
    TLogContainer container{name, u""};
    buffer[0] = 0;
    std::uint32_t size = kNameBufferChars * 2;
    if (registry.queryValue(logKey, u"File", nullptr, reinterpret_cast<std::uint8_t *>(buffer),
                            &size) == 0) {
      std::size_t length = 0;
      const std::size_t limit = std::min<std::size_t>(size / 2, kNameBufferChars);
      while (length < limit && buffer[length] != 0)
        ++length;
      container.Filename.assign(buffer, length);
    }
    AddContainer(container);
    registry.closeKey(logKey);
  }
  registry.closeKey(logsRoot);
  return result;
}

void TEventLog::SetMachine(const std::u16string &Value) {
  // Another computer (names compared without regard to the case of a to z): drop the connection
  // so the next discovery or expansion connects anew.
  const bool same = ascii::sameText(Value, FMachine);
  if (!same)
    closeRegistryConnection();
  FMachine = Value;
}

void TEventLog::closeRegistryConnection() {
  if (hkLM != 0 && platform_.registry != nullptr)
    platform_.registry->closeKey(hkLM);
  hkLM = 0;
}

} // namespace quillmark
