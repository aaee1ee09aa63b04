// Discovery of the registered logs and the reader's registry connection.
#include "eventlog/EventLogReader.h"

#include "eventlog/TextCase.h"

namespace quillmark {

// Until the platform offers a registry there is no connection to make: the reader lists the
// three standard logs, as it does when a connection fails.
std::int32_t TEventLog::DiscoverContainers() {
  FLC.clear();
  for (const char16_t *name : {u"Application", u"Security", u"System"})
    AddContainer({name, u""});
  return 0;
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
  hkLM = 0;
}

} // namespace quillmark
