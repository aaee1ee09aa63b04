// The reader: refresh, the read of one log and the decoding of its records.
#include "eventlog/EventLogReader.h"

#include "eventlog/AccountLookup.h"
#include "eventlog/EventRecordLayout.h"
#include "eventlog/EventTime.h"
#include "eventlog/MessageExpansion.h"
#include "eventlog/ReadFailureText.h"
#include "eventlog/SidText.h"
#include "eventlog/TextCase.h"
#include "platform/EventLogService.h"
#include "platform/LittleEndian.h"
#include "platform/RecordProvider.h"
#include "platform/ScopeExit.h"
#include "platform/Sid.h"
#include "platform/TimeZoneRules.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace quillmark {

namespace {

// Every field of r back to its default, its texts emptied but keeping their room.
void clearKeepingRoom(TLogRecord &r) {
  r.EventType = TLogRecord{}.EventType;
  r.DateTime = 0.0;
  r.Source.clear();
  r.Category.clear();
  r.EventID = 0;
  r.Username.clear();
  r.Domain.clear();
  r.Computer.clear();
  r.Description.clear();
  r.BinaryData.clear();
  r.CharData.clear();
  r.RecordNumber = 0;
  r.Qualifiers = 0;
}

constexpr std::uint32_t initialBufferSize = 65536;
// The most a read buffer grows to; a service asking for more is taken as failing.
constexpr std::uint32_t maxBufferSize = 16u << 20;

// Zone used when the platform offers none: UTC without daylight saving.
class UtcZone : public TimeZoneService {
public:
  bool rulesForYear(std::uint16_t, TimeZoneRules &rules) override {
    rules = TimeZoneRules{};
    return true;
  }
};

TEventType MapEventType(std::uint16_t stored) {
  switch (stored) {
  case 1:
    return etError;
  case 2:
    return etWarning;
  case 4:
    return etInformation;
  case 8:
    return etAuditSuccess;
  case 16:
    return etAuditFailure;
  default:
    return etInformation;
  }
}

// The accepted source names, upper case and trimmed.
std::vector<std::u16string> SplitFilter(const std::u16string &filter) {
  std::vector<std::u16string> names;
  if (filter.empty())
    return names;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = filter.find(u',', start);
    names.push_back(UnicodeUpperCase(
        Trim(filter.substr(start, comma == std::u16string::npos ? comma : comma - start))));
    if (comma == std::u16string::npos)
      break;
    start = comma + 1;
  }
  return names;
}

bool SourceAccepted(const std::u16string &source, const std::vector<std::u16string> &names) {
  for (const std::u16string &name : names) {
    if (name.size() != source.size())
      continue;
    bool same = true;
    for (std::size_t i = 0; same && i < name.size(); ++i)
      same = UnicodeUpperCase(source[i]) == name[i];
    if (same)
      return true;
  }
  return false;
}

// The two upper-case hexadecimal digits of each byte value.
struct HexDigitPairs {
  char16_t pairs[256][2];
  constexpr HexDigitPairs() : pairs() {
    constexpr char16_t hex[] = u"0123456789ABCDEF";
    for (unsigned b = 0; b < 256; ++b) {
      pairs[b][0] = hex[b >> 4];
      pairs[b][1] = hex[b & 0xF];
    }
  }
};
constexpr HexDigitPairs HexDigits;

void AppendDecimal(std::u16string &text, std::uint32_t value) {
  char16_t digits[10];
  char16_t *first = digits + 10;
  do {
    *--first = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  text.append(first, digits + 10);
}

} // namespace

TEventLog::TEventLog(bool NoContainers, Platform &platform) : platform_(platform) {
  if (!NoContainers)
    DiscoverContainers();
}

TEventLog::~TEventLog() {
  ClearContainers();
  ClearRecords();
  FSL.clear();
  closeRegistryConnection();
}

std::uint32_t TEventLog::RefreshData(bool NoContainers) {
  // Discovery, unless skipped.
  std::uint32_t result = 0;
  if (!NoContainers)
    result = static_cast<std::uint32_t>(DiscoverContainers());
  // The read's result replaces the discovery's when there is a log to read.
  if (!FSourceName.empty())
    return ReadLog(FMachine, FSourceName, FSourceFilter);
  return result;
}

void TEventLog::ClearContainers() {
  FLC.clear();
}
void TEventLog::ClearRecords() {
  FRecords.clear();
}
TLogRecords TEventLog::takeRecords() {
  TLogRecords taken;
  taken.swap(FRecords);
  return taken;
}
void TEventLog::AddContainer(const TLogContainer &AContainer) {
  FLC.push_back(AContainer);
}
void TEventLog::AddRecord(const TLogRecord &ARecord) {
  FRecords.push_back(ARecord);
}

TLogContainer TEventLog::GetCont(std::int32_t Index) const {
  if (Index < 0 || static_cast<std::uint32_t>(Index) >= ContainerCount())
    return {};
  return FLC[static_cast<std::size_t>(Index)];
}

TLogRecord TEventLog::GetRecord(std::int32_t Index) const {
  TLogRecord result;
  if (Index >= 0 && static_cast<std::uint32_t>(Index) < RecordCount())
    result = FRecords[static_cast<std::size_t>(Index)];
  return result;
}

std::uint32_t TEventLog::ReadLog(const std::u16string &machine, const std::u16string &logName,
                                 const std::u16string &sourceFilter) {
  outcome_ = {};
  if (platform_.eventLog == nullptr) {
    outcome_ = {ReadOutcome::End::OpenFailed, kErrorInvalidHandle, "no event log service"};
    return kErrorInvalidHandle;
  }
  EventLogService &service = *platform_.eventLog;

  // A run starts with an empty account cache and an empty record list.
  FSL.clear();
  ClearRecords();
  skipped_ = 0;
  expander_.startRead();

  // Without a handle the run ends with the service's reason; the record list stays empty.
  service.setCancelFlag(cancelFlag_);
  const EventLogHandle log = service.open(machine, logName);
  service.setCancelFlag(nullptr);
  if (log == noEventLog) {
    const std::uint32_t code = service.lastError();
    // Only a flag of ours can cancel the open.
    if (code == kErrorCancelled && cancelFlag_ != nullptr)
      outcome_.end = ReadOutcome::End::Cancelled;
    else
      outcome_ = {ReadOutcome::End::OpenFailed, code, logErrorReason(code, service.lastReason())};
    expander_.finishRead();
    return code;
  }

  // Empty the account cache and the expansion cache and close the log however the run ends,
  // also when the handler throws: the exception reaches the caller, the stored records stay.
  const ScopeExit finish([&] {
    skipped_ += service.skippedRecords(log);
    FSL.clear();
    expander_.finishRead();
    service.close(log);
  });

  // One buffer for the whole run; it grows only for a record that does not fit.
  std::vector<std::uint8_t> buffer(initialBufferSize);
  std::uint32_t bufferSize = initialBufferSize;
  bool Cancel = false;
  bool stop = false;
  const std::uint32_t flags =
      eventlogSequentialRead | (FRO ? eventlogBackwardsRead : eventlogForwardsRead);
  const std::vector<std::u16string> filterNames = SplitFilter(sourceFilter);
  static UtcZone utc;
  ZoneYears zone(platform_.timeZone != nullptr ? *platform_.timeZone : utc);
  // Reads in a row that delivered nothing because of 1500 or 122.
  int failedReads = 0;
  // The error of a failed read that no read delivering records has followed yet: a damaged spot
  // passed over or a buffer grown mends it, a read that ends the run does not.
  std::uint32_t unmended = kErrorSuccess;

  do {
    // The next batch of whole records in the chosen direction.
    std::uint32_t bytesRead = 0;
    std::uint32_t bytesNeeded = 0;
    if (!service.read(log, flags, 0, buffer.data(), bufferSize, bytesRead, bytesNeeded)) {
      const std::uint32_t reason = service.lastError();
      bytesRead = 0;
      if (reason != kErrorHandleEof)
        unmended = reason;
      if (reason == kErrorInsufficientBuffer && bytesNeeded > bufferSize &&
          bytesNeeded <= maxBufferSize) {
        // Grow to the size asked for and repeat the call once; its outcome is not examined.
        bufferSize = bytesNeeded;
        buffer.resize(bufferSize);
        service.read(log, flags, 0, buffer.data(), bufferSize, bytesRead, bytesNeeded);
        ++failedReads;
      } else if (reason == kErrorEventLogFileCorrupt) {
        ++failedReads;
      } else {
        // End of the log, or a failure that repeating cannot mend (a 122 that asks for no
        // more room than the buffer has, or for more than any record can take).
        stop = true;
      }
      if (failedReads >= MaxFailedReads)
        stop = true;
    }
    // Never trust a count beyond the buffer.
    bytesRead = std::min(bytesRead, bufferSize);
    if (bytesRead > 0) {
      failedReads = 0;
      unmended = kErrorSuccess;
    }

    // Decode the batch record by record. A Length below the fixed part or beyond the bytes
    // remaining leaves no way to find the next record: the rest of the batch is dropped.
    const std::uint8_t *R = buffer.data();
    std::uint32_t remaining = bytesRead;
    while (remaining > 0) {
      if (remaining < evtrecord::fixedSize) {
        ++skipped_;
        break;
      }
      const std::uint32_t length = le::u32(R + evtrecord::length);
      if (length < evtrecord::fixedSize || length > remaining) {
        ++skipped_;
        break;
      }
      decodeRecord({R, length}, filterNames, zone, Cancel);
      if (Cancel)
        break;
      remaining -= length;
      R += length;
    }
  } while (!Cancel && !stop);

  if (Cancel)
    outcome_.end = ReadOutcome::End::Cancelled;
  else if (unmended != kErrorSuccess)
    outcome_ = {ReadOutcome::End::ReadFailed, unmended, logErrorReason(unmended)};
  // The read's own result stays 0 once the log opened, whatever stopped it: callers that need
  // the reason ask readOutcome().
  return 0;
}

void TEventLog::decodeRecord(std::span<const std::uint8_t> rawRecord,
                             const std::vector<std::u16string> &filterNames, ZoneYears &zone,
                             bool &Cancel) {
  namespace f = evtrecord;
  const std::uint8_t *R = rawRecord.data();
  const std::size_t length = rawRecord.size();

  // A record handed to the handler and not kept is built in the reader's working record, whose
  // texts keep their room from record to record; a kept record is built anew and moved.
  TLogRecord fresh;
  TLogRecord &work = keepRecords_ ? fresh : streamed_;
  if (!keepRecords_)
    clearKeepingRoom(work);
  std::size_t next = 0;
  f::textInto(rawRecord, f::sourceName, next, work.Source);

  // Accepted when the source equals one of the filter's names, whatever the letter case; a
  // rejected record is neither stored nor shown to the handler.
  if (!filterNames.empty() && !SourceAccepted(work.Source, filterNames))
    return;

  // The computer name follows the source name's NUL.
  f::textInto(rawRecord, next, next, work.Computer);

  // The SID only when the record says it has one, and within its stated size.
  const std::uint32_t sidLength = le::u32(R + f::userSidLength);
  const std::uint32_t sidOffset = le::u32(R + f::userSidOffset);
  std::span<const std::uint8_t> sid;
  if (sidLength != 0 && sidOffset < length)
    sid = rawRecord.subspan(sidOffset, std::min<std::size_t>(sidLength, length - sidOffset));
  if (!sid.empty() && isValidSid(sid)) {
    // Records of one account follow each other: the text of the latest SID is kept.
    if (!std::equal(sid.begin(), sid.end(), lastSid_.begin(), lastSid_.end())) {
      lastSid_.assign(sid.begin(), sid.end());
      lastSidText_ = SidToText(sid);
    }
    const std::u16string &sidText = lastSidText_;
    work.Username = sidText;
    if (FLookupSID)
      ResolveAccountName(platform_, sid, sidText, work.Computer, FSL, work.Username, work.Domain);
  }

  // Data bytes that lie inside the record: two hex digits each in BinaryData, one character each
  // in CharData (a full stop for control characters and the comma that separates them).
  const std::uint32_t dataOffset = le::u32(R + f::dataOffset);
  const std::uint32_t dataLength = le::u32(R + f::dataLength);
  if (dataLength != 0 && dataOffset < length) {
    const std::size_t n = std::min<std::size_t>(dataLength, length - dataOffset);
    // Every byte with its comma, the last comma cut off afterwards.
    work.BinaryData.resize(3 * n);
    work.CharData.resize(2 * n);
    char16_t *binary = work.BinaryData.data();
    char16_t *chars = work.CharData.data();
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t b = R[dataOffset + i];
      std::memcpy(binary + 3 * i, HexDigits.pairs[b], sizeof HexDigits.pairs[b]);
      binary[3 * i + 2] = u',';
      chars[2 * i] = (b < 0x20 || b == 0x2C) ? u'.' : static_cast<char16_t>(b);
      chars[2 * i + 1] = u',';
    }
    work.BinaryData.resize(3 * n - 1);
    work.CharData.resize(2 * n - 1);
  }

  // Insert text: the strings joined by CR; the walk ends where the record ends. The strings are
  // measured first so that the text is built in one piece; where each one lies is kept for the
  // placeholders of the message text.
  std::u16string &insertText = insertText_;
  std::vector<std::pair<std::size_t, std::size_t>> &bounds = insertBounds_;
  bounds.clear();
  const std::uint16_t numStrings = le::u16(R + f::numStrings);
  const std::size_t first = le::u32(R + f::stringOffset);
  // The first walk keeps each string's length in bounds, the second turns it into its place.
  std::size_t at = first, units = 0;
  std::uint32_t walked = 0;
  for (; walked < numStrings && at < length; ++walked) {
    const std::size_t n = f::textLength(rawRecord, at);
    bounds.emplace_back(at, n);
    units += n + (walked > 0 ? 1 : 0);
    at += 2 * (n + 1);
  }
  insertText.resize(units);
  for (std::size_t i = 0, out = 0; i < walked; ++i) {
    if (i > 0)
      insertText[out++] = u'\r';
    const auto [from, n] = bounds[i];
    f::copyText(rawRecord, from, n, insertText.data() + out);
    bounds[i] = {out, n};
    out += n;
  }

  // EventID keeps the low 16 bits; the message lookup gets the full 32-bit number.
  const std::uint32_t eventId = le::u32(R + f::eventId);
  work.EventID = eventId & 0xFFFF;
  work.Qualifiers = static_cast<std::uint16_t>(eventId >> 16);
  work.RecordNumber = le::u32(R + f::recordNumber);
  work.EventType = MapEventType(le::u16(R + f::eventType));
  work.DateTime = EventTimeToDateTime(le::u32(R + f::timeGenerated), FCTTL, zone);

  const std::uint16_t category = le::u16(R + f::eventCategory);
  if (FExpand) {
    std::vector<std::u16string_view> &insertStrings = insertStrings_;
    insertStrings.clear();
    for (const auto &[start, size] : bounds)
      insertStrings.emplace_back(insertText.data() + start, size);
    // A modern event's provider block, which lies after the strings and the data.
    const std::size_t contentEnd = static_cast<std::size_t>(
        std::max<std::uint64_t>(at, std::uint64_t{dataOffset} + dataLength));
    const std::optional<RecordProvider> provider = readRecordProvider(rawRecord, contentEnd);
    // A record whose texts cannot be built keeps its numbers and inserts; the read goes on.
    try {
      ExpandMessageTexts(*this, work.Source, eventId, category, insertStrings, work.Category,
                         work.Description, provider ? &*provider : nullptr);
    } catch (const std::bad_alloc &) {
      work.Category.clear();
      work.Description.clear();
    }
  }

  // Without texts from the message modules: the category number and the trimmed insert text.
  if (work.Category.empty())
    AppendDecimal(work.Category, category);
  if (work.Description.empty()) {
    // Swapped rather than moved: the insert text gets the description's room for the next
    // record.
    work.Description.swap(insertText);
    TrimInPlace(work.Description);
  }

  // The working record moves into the list instead of being copied, and the handler
  // sees the stored record: the same value, valid as long as the handler leaves the reader's
  // records alone.
  // With a 64-bit address space the list grows fourfold when full: capacity not yet used costs
  // only address space, and the records of a large log are moved fewer times.
  if (!keepRecords_) {
    if (FOnReadEventLog)
      FOnReadEventLog(this, work, Cancel);
    return;
  }
  if (sizeof(void *) == 8 && FRecords.size() == FRecords.capacity())
    FRecords.reserve(std::max<std::size_t>(256, 4 * FRecords.capacity()));
  FRecords.push_back(std::move(work));
  if (FOnReadEventLog)
    FOnReadEventLog(this, FRecords.back(), Cancel);
}

} // namespace quillmark
