// Turns the elements, attributes and values of one EVTX event into one classic event record.
#pragma once

#include "platform/RecordProvider.h"
#include "platform/offline/evtx/EvtxValue.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillmark {

// The element and attribute names the mapping looks at; every other name is Other.
enum class EvtxName : std::uint8_t {
  Other,
  Event,
  System,
  Provider,
  Name,
  EventSourceName,
  Guid,
  EventID,
  Version,
  Qualifiers,
  Level,
  Task,
  Keywords,
  TimeCreated,
  SystemTime,
  EventRecordID,
  Computer,
  Security,
  UserID,
  EventData,
  Data,
  Binary,
  UserData,
};

// The name a UTF-16 name text (count code units at p, little-endian) stands for.
EvtxName evtxNameOf(const std::uint8_t *p, std::size_t count);

// Receives one event's document in order (begin, then elements and their values, then
// finish) and lays out the classic record. Reused from event to event.
class EvtxEventMapper {
public:
  // The record number the classic record carries: EventRecordID, else the record header's.
  std::uint64_t recordNumber() const {
    return f_.hasEventRecordId ? f_.eventRecordId : f_.recordNumber;
  }

  // Starts an event whose record header holds recordNumber and the FILETIME written.
  void begin(std::uint64_t recordNumber, std::uint64_t written);

  void startElement(EvtxName name);
  // An attribute of the element just started; values until closeStart() belong to it. This and
  // closeStart() come once per attribute and element of every event: defined here to be inlined.
  void attribute(EvtxName name) {
    attribute_ = name;
    inAttribute_ = true;
  }
  // The end of the start tag: values now are the element's content.
  void closeStart() { inAttribute_ = false; }
  void endElement();
  void value(const EvtxValue &v);
  // An optional substitution whose value is null: an element with nothing else in it is left
  // out, as the system renders it.
  void omittedValue();

  // Lays the classic record out in out (replacing its contents); its size is the record's
  // length. False when the record would exceed maxRecordSize.
  bool finish(std::vector<std::uint8_t> &out) const;
  // The same, appended to out (left as it was when false).
  bool append(std::vector<std::uint8_t> &out) const;

  // The length finish() gives the record, without laying it out; 0 when it would exceed
  // maxRecordSize.
  std::uint32_t length() const;

  static constexpr std::size_t maxRecordSize = 1u << 20;
  static constexpr std::size_t maxDepth = 64;

  // The fields gathered so far, for tests and the finish.
  struct Fields {
    std::uint64_t recordNumber = 0;
    std::uint64_t eventRecordId = 0;
    bool hasEventRecordId = false;
    std::uint64_t written = 0;
    std::uint64_t eventId = 0;
    std::uint64_t qualifiers = 0;
    std::uint64_t level = 0;
    std::uint64_t task = 0;
    std::uint64_t keywords = 0;
    std::int64_t timeCreated = 0;
    bool hasTimeCreated = false;
    std::u16string providerName;
    std::u16string eventSourceName;
    bool hasEventSourceName = false;
    // Provider/@Guid and System/Version: a modern event's provider, carried in the record's
    // provider block.
    ProviderGuid providerGuid{};
    bool hasProviderGuid = false;
    std::uint64_t version = 0;
    std::u16string computer;
    std::vector<std::uint8_t> sid;
    // The strings, each followed by a NUL, and their count.
    std::u16string strings;
    std::uint32_t stringCount = 0;
    std::vector<std::uint8_t> data;
  };
  const Fields &fields() const { return f_; }
  // True when the values gathered so far would already make the record too large (asked after
  // every value, so inline).
  bool tooLarge() const {
    return 2 * (f_.strings.size() + f_.computer.size() + f_.providerName.size() +
                f_.eventSourceName.size() + leaf_.size()) +
               f_.data.size() >
           maxRecordSize;
  }
  // Elements started since begin().
  std::size_t elements() const { return elements_; }

private:
  // What an element is to the mapping, from its name and its parent's role.
  enum class Role : std::uint8_t {
    Other,
    Event,
    System,
    Provider,
    EventID,
    Version,
    Level,
    Task,
    Keywords,
    TimeCreated,
    EventRecordID,
    Computer,
    Security,
    EventData,
    Data,
    Binary,
    UserData,
  };

  void numberInto(std::uint64_t &field, const EvtxValue &v);

  Fields f_;
  Role roles_[maxDepth] = {};
  std::size_t depth_ = 0;
  std::size_t elements_ = 0;
  // Elements nested deeper than maxDepth are followed by count only.
  std::size_t overflow_ = 0;
  EvtxName attribute_ = EvtxName::Other;
  bool inAttribute_ = false;
  // The UserData element whose text gathers as a leaf's, until a child element starts.
  bool leafCandidate_ = false;
  std::u16string leaf_;
  // The text of Provider/@Guid as read.
  std::u16string guidText_;
  // The Data element open now got an array value, of this many items.
  bool dataArray_ = false;
  std::size_t dataItems_ = 0;
  // The Data element open now lost its value to a null optional substitution / got a value.
  bool dataOmitted_ = false;
  bool dataValued_ = false;
};

} // namespace quillmark
