// The event log component through which the window and the dump tool drive a read.
#include "eventlog/EventLogComponent.h"

namespace quillmark {

TDoZoR_EventLog::TDoZoR_EventLog(Component *AOwner, Platform &platform) : TDoZoR_Component(AOwner) {
  // The reader discovers the registered logs at once.
  FEL = std::make_unique<TEventLog>(false, platform);
  // The reader keeps UTC until a source name hands it this component's setting.
  FEL->SetConvertTimeToLocal(false);
}

TDoZoR_EventLog::~TDoZoR_EventLog() = default;

void TDoZoR_EventLog::SetSourceName(const std::u16string &Value) {
  FEL->SetSourceName(Value);
  FEL->SetConvertTimeToLocal(FCTTL);
  // The component is always live, so it refreshes at once.
  RefreshData(AllScanObjects);
}

void TDoZoR_EventLog::RefreshData(TScanObjects AScanObjects) {
  TDoZoR_Component::RefreshData(AScanObjects);
  // The reader's result code is not passed on: why the read stopped is kept in the reader, for
  // readOutcome().
  FEL->RefreshData(false);
  FDA = true;
}

void TDoZoR_EventLog::Clear() {
  FEL->ClearRecords();
  FEL->ClearContainers();
}

void TDoZoR_EventLog::Sort() {
  FEL->Sort();
}

void TDoZoR_EventLog::SetOnReadEventLog(const TOnReadEventLog &Value) {
  FOnReadEventLog = Value;
  FEL->SetOnReadEventLog(Value);
}

} // namespace quillmark
