// The event log component through which the window and the dump tool drive a read.
#pragma once

#include "eventlog/ComponentBase.h"
#include "eventlog/EventLogReader.h"

#include <memory>

namespace quillmark {

class TDoZoR_EventLog : public TDoZoR_Component {
public:
  // Creates its reader (which discovers the logs at once) and sets the reader's
  // ConvertTimeToLocal to False.
  explicit TDoZoR_EventLog(Component *AOwner, Platform &platform = defaultPlatform());
  ~TDoZoR_EventLog() override;

  // Base refresh, the reader's refresh with discovery, then DataAvailable.
  void RefreshData(TScanObjects AScanObjects) override;
  // The reader's ClearRecords, then its ClearContainers.
  void Clear() override;
  // The reader's records moved out, leaving none (see TEventLog::takeRecords).
  TLogRecords takeRecords() { return FEL->takeRecords(); }
  void Sort();

  const std::u16string &SourceName() const { return FEL->SourceName(); }
  // Stores the name and this component's ConvertTimeToLocal in the reader and refreshes at
  // once.
  void SetSourceName(const std::u16string &Value);
  const std::u16string &SourceFilter() const { return FEL->SourceFilter(); }
  void SetSourceFilter(const std::u16string &Value) { FEL->SetSourceFilter(Value); }
  bool ExpandMessages() const { return FEL->ExpandMessages(); }
  void SetExpandMessages(bool Value) { FEL->SetExpandMessages(Value); }
  bool LookupSID() const { return FEL->LookupSID(); }
  void SetLookupSID(bool Value) { FEL->SetLookupSID(Value); }
  const TOnReadEventLog &OnReadEventLog() const { return FOnReadEventLog; }
  void SetOnReadEventLog(const TOnReadEventLog &Value);
  // The reader's keepsRecords, both ways: off, the records go to the handler only.
  bool keepsRecords() const { return FEL->keepsRecords(); }
  void setKeepRecords(bool keep) { FEL->setKeepRecords(keep); }

  std::uint32_t ContainerCount() const { return FEL->ContainerCount(); }
  std::uint32_t RecordCount() const { return FEL->RecordCount(); }
  // Damaged records the latest read passed over (see TEventLog::skippedRecords).
  std::uint64_t skippedRecords() const { return FEL->skippedRecords(); }
  // Why the latest read stopped (see TEventLog::readOutcome).
  const ReadOutcome &readOutcome() const { return FEL->readOutcome(); }
  // The reader's cancel flag (see TEventLog::setCancelFlag).
  void setCancelFlag(const std::atomic<bool> *flag) { FEL->setCancelFlag(flag); }
  TLogContainer GetCont(std::int32_t Index) const { return FEL->GetCont(Index); }
  TLogRecord GetRecord(std::int32_t Index) const { return FEL->GetRecord(Index); }

protected:
  // The reader this component owns and forwards to.
  std::unique_ptr<TEventLog> FEL;
  TOnReadEventLog FOnReadEventLog;
};

} // namespace quillmark
