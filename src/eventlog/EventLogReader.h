// The reader: the registered logs and the records of the latest read of one log.
#pragma once

#include "eventlog/ExpansionCache.h"
#include "eventlog/LogRecord.h"
#include "platform/Platform.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillmark {

class TZoneYears;

// Registry connection to the target computer's local-machine hive; 0 when not set.
using TRegistryHandle = std::uintptr_t;

// The account cache of one read: entries "SID text=domain\user" or "SID text=".
using TAccountCache = std::vector<std::u16string>;

class TEventLog {
public:
  // Unless NoContainers, discovers the registered logs at once. The platform's services are
  // used for every later call; it must outlive the reader.
  explicit TEventLog(bool NoContainers, Platform &APlatform = defaultPlatform());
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
  TLogRecords TakeRecords();
  void AddContainer(const TLogContainer &AContainer);
  void AddRecord(const TLogRecord &ARecord);
  // Index must lie in 0 to ContainerCount - 1; outside it a blank container comes back.
  TLogContainer GetCont(std::int32_t Index) const;
  // A copy of record Index, or a blank record when Index is out of range.
  TLogRecord GetRecord(std::int32_t Index) const;
  // Orders the records by time, oldest first.
  void Sort();

  // The records of the latest read by reference, for callers that only look at them.
  const TLogRecords &RecordList() const { return FRecords; }

  std::uint32_t ContainerCount() const { return static_cast<std::uint32_t>(FLC.size()); }
  std::uint32_t RecordCount() const { return static_cast<std::uint32_t>(FRecords.size()); }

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

  Platform &GetPlatform() const { return FPlatform; }
  TRegistryHandle RegistryConnection() const { return hkLM; }

  // Reads in a row that deliver nothing (failing with 1500, or with 122 after growing)
  // after which a read gives up.
  static constexpr int MaxFailedReads = 16;

private:
  friend void ExpandMessageTexts(TEventLog &Reader, const std::u16string &Source,
                                 std::uint32_t EventID, std::uint16_t CategoryNumber,
                                 const std::vector<std::u16string_view> &InsertStrings,
                                 std::u16string &CategoryText, std::u16string &DescriptionText);

  std::uint32_t ReadLog(const std::u16string &AMachine, const std::u16string &ALogName,
                        const std::u16string &ASourceFilter);
  // Decodes one record, ARecord being exactly its Length bytes (at least the fixed part);
  // AFilterNames are the accepted sources in upper case, none meaning all.
  void DecodeRecord(std::span<const std::uint8_t> ARecord,
                    const std::vector<std::u16string> &AFilterNames, TZoneYears &AZone,
                    bool &Cancel);
  void SortRange(std::int32_t L, std::int32_t R);
  void CloseRegistryConnection();

  // The registered logs found by the latest discovery.
  TLogContainers FLC;
  TLogRecords FRecords;
  std::u16string FMachine;
  std::u16string FSourceName;
  bool FExpand = false;
  // Connection to the target computer's local-machine hive, kept open until Machine changes.
  TRegistryHandle hkLM = 0;
  bool FLookupSID = false;
  std::u16string FSourceFilter;
  // Convert time stamps to local time (else UTC).
  bool FCTTL = false;
  TOnReadEventLog FOnReadEventLog;
  // The account cache of the current read: one entry per SID met.
  TAccountCache FSL;
  // Read newest first (else oldest first).
  bool FRO = true;
  // Module lists, environment and messages kept during one read (emptied at its start and end).
  ExpansionCache FExpansionCache;
  // Where each insert string of the record being decoded lies in its insert text, and the
  // strings themselves; kept to reuse their room from record to record.
  std::vector<std::pair<std::size_t, std::size_t>> FInsertBounds;
  std::vector<std::u16string_view> FInsertStrings;

  Platform &FPlatform;
};

} // namespace quillmark
