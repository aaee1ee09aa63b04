// The reader: the registered logs and the records of the latest read of one log.
#pragma once

#include "eventlog/LogRecord.h"
#include "eventlog/MessageExpander.h"
#include "eventlog/ReadOutcome.h"
#include "platform/Platform.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillmark {

class ZoneYears;

// Registry connection to the target computer's local-machine hive; 0 when not set.
using RegistryHandle = std::uintptr_t;

// The account cache of one read: entries "SID text=domain\user" or "SID text=".
using AccountCache = std::vector<std::u16string>;

class TEventLog {
public:
  // Unless NoContainers, discovers the registered logs at once. The platform's services are
  // used for every later call; it must outlive the reader.
  explicit TEventLog(bool NoContainers, Platform &platform = defaultPlatform());
  virtual ~TEventLog();
  TEventLog(const TEventLog &) = delete;
  TEventLog &operator=(const TEventLog &) = delete;

  // Rediscovers the logs unless NoContainers, then reads SourceName when it is not empty.
  // Returns the read's result, else the discovery's (0 when skipped).
  std::uint32_t RefreshData(bool NoContainers);

  // Rebuilds the container list from the registry; 0 or the connection's error code.
  std::int32_t DiscoverContainers();

  void ClearContainers();
  void ClearRecords();
  // Moves the records of the latest read out, leaving none: the caller may free them later or
  // on another thread.
  TLogRecords takeRecords();
  void AddContainer(const TLogContainer &AContainer);
  void AddRecord(const TLogRecord &ARecord);
  // Index must lie in 0 to ContainerCount - 1; outside it a blank container comes back.
  TLogContainer GetCont(std::int32_t Index) const;
  // A copy of record Index, or a blank record when Index is out of range.
  TLogRecord GetRecord(std::int32_t Index) const;
  // Orders the records by time, oldest first.
  void Sort();

  // The records of the latest read by reference, for callers that only look at them.
  const TLogRecords &recordList() const { return FRecords; }

  std::uint32_t ContainerCount() const { return static_cast<std::uint32_t>(FLC.size()); }
  std::uint32_t RecordCount() const { return static_cast<std::uint32_t>(FRecords.size()); }
  // Damaged records the latest read passed over: those the service skipped, and each batch
  // whose rest could not be decoded counted as one.
  std::uint64_t skippedRecords() const { return skipped_; }
  // Why the latest read stopped (completed, cancelled, or failed and why). After a read that a
  // raising handler unwound it says nothing: the exception tells.
  const ReadOutcome &readOutcome() const { return outcome_; }
  // A flag that, once set, stops the loading of a large log when a read opens it (the read then
  // ends cancelled); nullptr for none. The caller keeps it alive while it is set here.
  void setCancelFlag(const std::atomic<bool> *flag) { cancelFlag_ = flag; }

  const std::u16string &Machine() const { return FMachine; }
  void SetMachine(const std::u16string &Value);
  const std::u16string &SourceName() const { return FSourceName; }
  void SetSourceName(const std::u16string &Value) { FSourceName = Value; }
  bool ExpandMessages() const { return FExpand; }
  void SetExpandMessages(bool Value) { FExpand = Value; }
  bool LookupSID() const { return FLookupSID; }
  void SetLookupSID(bool Value) { FLookupSID = Value; }
  const std::u16string &SourceFilter() const { return FSourceFilter; }
  void SetSourceFilter(const std::u16string &Value) { FSourceFilter = Value; }
  bool ConvertTimeToLocal() const { return FCTTL; }
  void SetConvertTimeToLocal(bool Value) { FCTTL = Value; }
  bool ReverseOrder() const { return FRO; }
  void SetReverseOrder(bool Value) { FRO = Value; }
  const TOnReadEventLog &OnReadEventLog() const { return FOnReadEventLog; }
  void SetOnReadEventLog(TOnReadEventLog Value) { FOnReadEventLog = std::move(Value); }
  // Whether a read keeps its records (the default). A caller whose handler takes every record
  // as it comes turns this off: each record is then handed to the handler and dropped, so a
  // large log is never held twice, and RecordCount stays 0.
  bool keepsRecords() const { return keepRecords_; }
  void setKeepRecords(bool keep) { keepRecords_ = keep; }

  Platform &platform() const { return platform_; }
  RegistryHandle registryConnection() const { return hkLM; }
  // Keeps a connection opened outside discovery (message expansion opens one when discovery
  // has not) as the reader's own: used by later reads and closed when Machine changes.
  void adoptRegistryConnection(RegistryHandle connection) { hkLM = connection; }
  MessageExpander &messageExpander() { return expander_; }

  // Reads in a row that deliver nothing (failing with 1500, or with 122 after growing)
  // after which a read gives up.
  static constexpr int MaxFailedReads = 16;

private:
  std::uint32_t ReadLog(const std::u16string &machine, const std::u16string &logName,
                        const std::u16string &sourceFilter);
  // Decodes one record, rawRecord being exactly its Length bytes (at least the fixed part);
  // filterNames are the accepted sources in upper case, none meaning all.
  void decodeRecord(std::span<const std::uint8_t> rawRecord,
                    const std::vector<std::u16string> &filterNames, ZoneYears &zone, bool &Cancel);
  void SortRange(std::int32_t L, std::int32_t R);
  void closeRegistryConnection();

  // The registered logs found by the latest discovery.
  TLogContainers FLC;
  TLogRecords FRecords;
  std::uint64_t skipped_ = 0;
  ReadOutcome outcome_;
  const std::atomic<bool> *cancelFlag_ = nullptr;
  std::u16string FMachine;
  std::u16string FSourceName;
  bool FExpand = false;
  // Connection to the target computer's local-machine hive, kept open until Machine changes.
  RegistryHandle hkLM = 0;
  bool FLookupSID = false;
  std::u16string FSourceFilter;
  // Convert time stamps to local time (else UTC).
  bool FCTTL = false;
  TOnReadEventLog FOnReadEventLog;
  // The account cache of the current read: one entry per SID met.
  AccountCache FSL;
  // Read newest first (else oldest first).
  bool FRO = true;
  bool keepRecords_ = true;
  // Category and description texts from the sources' message modules, with what one read has
  // fetched kept until its end.
  MessageExpander expander_{*this};
  // Where each insert string of the record being decoded lies in its insert text, and the
  // strings themselves; kept to reuse their room from record to record.
  std::vector<std::pair<std::size_t, std::size_t>> insertBounds_;
  std::vector<std::u16string_view> insertStrings_;
  // The insert text of the record being decoded, and the working record of a read that keeps
  // no records: their room is reused from record to record rather than allocated for each.
  std::u16string insertText_;
  TLogRecord streamed_;
  // The SID of the latest record that had one, and its text.
  std::vector<std::uint8_t> lastSid_;
  std::u16string lastSidText_;

  Platform &platform_;
};

} // namespace quillmark
