// The mapping of one EVTX event to one classic event record.
//
// The classic record is what the classic interface serves for a log kept as .evtx:
//   RecordNumber  = System/EventRecordID (the record header's identifier when it is missing)
//   TimeGenerated = System/TimeCreated/@SystemTime, whole seconds since 1970 (the written time
//                   when the event has none)
//   TimeWritten   = the record header's written time, whole seconds since 1970
//   EventID       = System/EventID | System/EventID/@Qualifiers << 16
//   EventType     = 16 (audit failure) when Keywords has 0x0010000000000000, else 8 (audit
//                   success) when it has 0x0020000000000000, else from Level: 1 or 2 give 1
//                   (error), 3 gives 2 (warning), anything else 4 (information)
//   EventCategory = System/Task
//   SourceName    = System/Provider/@EventSourceName when present, else System/Provider/@Name
//   ComputerName  = System/Computer
//   UserSid       = System/Security/@UserID
//   Strings       = the EventData/Data values in order (a Data element holding an array stands
//                   for one Data element per item, as the system renders it); for UserData the
//                   texts of its leaf elements in document order
//   Data          = the EventData/Binary bytes
//   and, for an event whose Provider has a Guid, the record's provider block (RecordProvider.h)
//   with that identifier and System/Version
// Typed values become the texts the system shows for them (see EvtxValue::appendText).
#include "platform/offline/evtx/EvtxEventMapper.h"

#include "platform/LittleEndian.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace quillmark {

namespace {

struct KnownName {
  std::u16string_view text;
  EvtxName name;
};

constexpr KnownName knownNames[] = {
    {u"Event", EvtxName::Event},
    {u"System", EvtxName::System},
    {u"Provider", EvtxName::Provider},
    {u"Name", EvtxName::Name},
    {u"EventSourceName", EvtxName::EventSourceName},
    {u"Guid", EvtxName::Guid},
    {u"EventID", EvtxName::EventID},
    {u"Version", EvtxName::Version},
    {u"Qualifiers", EvtxName::Qualifiers},
    {u"Level", EvtxName::Level},
    {u"Task", EvtxName::Task},
    {u"Keywords", EvtxName::Keywords},
    {u"TimeCreated", EvtxName::TimeCreated},
    {u"SystemTime", EvtxName::SystemTime},
    {u"EventRecordID", EvtxName::EventRecordID},
    {u"Computer", EvtxName::Computer},
    {u"Security", EvtxName::Security},
    {u"UserID", EvtxName::UserID},
    {u"EventData", EvtxName::EventData},
    {u"Data", EvtxName::Data},
    {u"Binary", EvtxName::Binary},
    {u"UserData", EvtxName::UserData},
};

constexpr std::size_t shortestKnownName = [] {
  std::size_t n = knownNames[0].text.size();
  for (const KnownName &known : knownNames)
    n = known.text.size() < n ? known.text.size() : n;
  return n;
}();
constexpr std::size_t longestKnownName = [] {
  std::size_t n = 0;
  for (const KnownName &known : knownNames)
    n = known.text.size() > n ? known.text.size() : n;
  return n;
}();

constexpr std::uint64_t keywordAuditFailure = 0x0010000000000000ull;
constexpr std::uint64_t keywordAuditSuccess = 0x0020000000000000ull;

void put16(std::uint8_t *p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t *p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Appends text little-endian, copied as it is on little-endian hosts (no zero fill first).
void appendUtf16(std::vector<std::uint8_t> &out, std::u16string_view text) {
  if constexpr (std::endian::native == std::endian::little) {
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(text.data());
    out.insert(out.end(), bytes, bytes + 2 * text.size());
  } else {
    for (char16_t c : text) {
      out.push_back(static_cast<std::uint8_t>(c));
      out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
  }
}

void appendUtf16Z(std::vector<std::uint8_t> &out, std::u16string_view text) {
  appendUtf16(out, text);
  out.push_back(0);
  out.push_back(0);
}

std::uint32_t clampSeconds(std::int64_t s) {
  if (s < 0)
    return 0;
  if (s > 0xFFFFFFFFll)
    return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(s);
}

} // namespace

EvtxName evtxNameOf(const std::uint8_t *p, std::size_t count) {
  // Most names an event holds are not known ones: the length and the first character turn
  // nearly all of them away before any text is compared.
  if (count < shortestKnownName || count > longestKnownName)
    return EvtxName::Other;
  const auto first = static_cast<char16_t>(le::u16(p));
  for (const KnownName &known : knownNames) {
    if (known.text.size() != count || known.text[0] != first)
      continue;
    bool same = true;
    for (std::size_t i = 1; i < count && same; ++i)
      same = le::u16(p + 2 * i) == known.text[i];
    if (same)
      return known.name;
  }
  return EvtxName::Other;
}

void EvtxEventMapper::begin(std::uint64_t recordNumber, std::uint64_t written) {
  // Keep the buffers' capacity from event to event.
  f_.recordNumber = recordNumber;
  f_.eventRecordId = 0;
  f_.hasEventRecordId = false;
  f_.written = written;
  f_.eventId = f_.qualifiers = f_.level = f_.task = f_.keywords = 0;
  f_.timeCreated = 0;
  f_.hasTimeCreated = false;
  f_.providerName.clear();
  f_.eventSourceName.clear();
  f_.hasEventSourceName = false;
  f_.hasProviderGuid = false;
  f_.version = 0;
  f_.computer.clear();
  f_.sid.clear();
  f_.strings.clear();
  f_.stringCount = 0;
  f_.data.clear();
  depth_ = overflow_ = elements_ = 0;
  inAttribute_ = false;
  leafCandidate_ = false;
  leaf_.clear();
  dataArray_ = false;
  dataItems_ = 0;
}

void EvtxEventMapper::startElement(EvtxName name) {
  inAttribute_ = false;
  ++elements_;
  if (depth_ == maxDepth) {
    ++overflow_;
    return;
  }
  const Role parent = depth_ == 0 ? Role::Other : roles_[depth_ - 1];
  Role role = Role::Other;
  if (depth_ == 0) {
    role = name == EvtxName::Event ? Role::Event : Role::Other;
  } else if (parent == Role::Event) {
    role = name == EvtxName::System      ? Role::System
           : name == EvtxName::EventData ? Role::EventData
           : name == EvtxName::UserData  ? Role::UserData
                                         : Role::Other;
  } else if (parent == Role::System) {
    switch (name) {
    case EvtxName::Provider:
      role = Role::Provider;
      break;
    case EvtxName::EventID:
      role = Role::EventID;
      break;
    case EvtxName::Version:
      role = Role::Version;
      break;
    case EvtxName::Level:
      role = Role::Level;
      break;
    case EvtxName::Task:
      role = Role::Task;
      break;
    case EvtxName::Keywords:
      role = Role::Keywords;
      break;
    case EvtxName::TimeCreated:
      role = Role::TimeCreated;
      break;
    case EvtxName::EventRecordID:
      role = Role::EventRecordID;
      break;
    case EvtxName::Computer:
      role = Role::Computer;
      break;
    case EvtxName::Security:
      role = Role::Security;
      break;
    default:
      break;
    }
  } else if (parent == Role::EventData) {
    role = name == EvtxName::Data     ? Role::Data
           : name == EvtxName::Binary ? Role::Binary
                                      : Role::Other;
  } else if (parent == Role::UserData) {
    // Every element below UserData keeps the role; a leaf is one without child elements.
    role = Role::UserData;
  }
  if (role == Role::Data) {
    dataArray_ = false;
    dataItems_ = 0;
    dataOmitted_ = dataValued_ = false;
  }
  if (parent == Role::UserData) {
    leafCandidate_ = true;
    leaf_.clear();
  }
  roles_[depth_++] = role;
}

void EvtxEventMapper::endElement() {
  inAttribute_ = false;
  if (overflow_ > 0) {
    --overflow_;
    return;
  }
  if (depth_ == 0)
    return;
  const Role role = roles_[--depth_];
  const Role parent = depth_ == 0 ? Role::Other : roles_[depth_ - 1];
  if (role == Role::Data) {
    // An empty array, or a null optional value with nothing else, stands for no Data element.
    if ((!dataArray_ || dataItems_ > 0) && (!dataOmitted_ || dataValued_)) {
      f_.strings.push_back(u'\0');
      ++f_.stringCount;
    }
    dataArray_ = false;
  } else if (parent == Role::UserData && leafCandidate_) {
    f_.strings.append(leaf_);
    f_.strings.push_back(u'\0');
    ++f_.stringCount;
    leafCandidate_ = false;
  }
}

void EvtxEventMapper::numberInto(std::uint64_t &field, const EvtxValue &v) {
  if (const auto n = v.number())
    field = *n;
}

void EvtxEventMapper::value(const EvtxValue &v) {
  if (depth_ == 0 || overflow_ > 0)
    return;
  const Role role = roles_[depth_ - 1];
  if (inAttribute_) {
    switch (role) {
    case Role::Provider:
      if (attribute_ == EvtxName::Name) {
        v.appendText(f_.providerName);
      } else if (attribute_ == EvtxName::EventSourceName) {
        v.appendText(f_.eventSourceName);
        f_.hasEventSourceName = true;
      } else if (attribute_ == EvtxName::Guid && v.type() == EvtxValue::Guid &&
                 v.bytes().size() == f_.providerGuid.size()) {
        // A GUID value holds the identifier as it is stored.
        std::copy(v.bytes().begin(), v.bytes().end(), f_.providerGuid.begin());
        f_.hasProviderGuid = true;
      } else if (attribute_ == EvtxName::Guid) {
        guidText_.clear();
        v.appendText(guidText_);
        if (const auto guid = guidFromText(guidText_)) {
          f_.providerGuid = *guid;
          f_.hasProviderGuid = true;
        }
      }
      return;
    case Role::EventID:
      if (attribute_ == EvtxName::Qualifiers)
        numberInto(f_.qualifiers, v);
      return;
    case Role::TimeCreated:
      if (attribute_ == EvtxName::SystemTime)
        if (const auto s = v.unixSeconds()) {
          f_.timeCreated = *s;
          f_.hasTimeCreated = true;
        }
      return;
    case Role::Security:
      if (attribute_ == EvtxName::UserID)
        v.sidBytes(f_.sid);
      return;
    default:
      return;
    }
  }
  switch (role) {
  case Role::EventID:
    numberInto(f_.eventId, v);
    return;
  case Role::Version:
    numberInto(f_.version, v);
    return;
  case Role::Level:
    numberInto(f_.level, v);
    return;
  case Role::Task:
    numberInto(f_.task, v);
    return;
  case Role::Keywords:
    numberInto(f_.keywords, v);
    return;
  case Role::Computer:
    v.appendText(f_.computer);
    return;
  case Role::Data:
    dataValued_ = true;
    if ((v.type() & EvtxValue::arrayFlag) != 0) {
      const std::size_t items = v.appendItems(f_.strings, std::u16string_view(u"\0", 1));
      if (items > 1)
        f_.stringCount += static_cast<std::uint32_t>(items - 1);
      dataArray_ = true;
      dataItems_ += items;
      return;
    }
    v.appendText(f_.strings);
    return;
  case Role::EventRecordID:
    if (const auto n = v.number()) {
      f_.eventRecordId = *n;
      f_.hasEventRecordId = true;
    }
    return;
  case Role::Binary:
    v.appendBinary(f_.data);
    return;
  case Role::UserData:
    if (leafCandidate_)
      v.appendText(leaf_);
    return;
  default:
    return;
  }
}

void EvtxEventMapper::omittedValue() {
  if (!inAttribute_ && depth_ > 0 && overflow_ == 0 && roles_[depth_ - 1] == Role::Data)
    dataOmitted_ = true;
}

std::uint32_t EvtxEventMapper::length() const {
  if (tooLarge())
    return 0;
  const std::u16string &source =
      f_.hasEventSourceName && !f_.eventSourceName.empty() ? f_.eventSourceName : f_.providerName;
  std::size_t size = 56 + 2 * (source.size() + 1) + 2 * (f_.computer.size() + 1);
  if (!f_.sid.empty())
    size = ((size + 3) & ~std::size_t{3}) + f_.sid.size();
  size += 2 * f_.strings.size() + f_.data.size();
  size = (size + 3) & ~std::size_t{3};
  if (f_.hasProviderGuid)
    size += kRecordProviderSize;
  return static_cast<std::uint32_t>(size + 4);
}

bool EvtxEventMapper::finish(std::vector<std::uint8_t> &out) const {
  out.clear();
  return append(out);
}

bool EvtxEventMapper::append(std::vector<std::uint8_t> &out) const {
  if (tooLarge())
    return false;
  // Offsets and alignment count from the record's start.
  const std::size_t base = out.size();
  const auto at = [&] { return out.size() - base; };
  const auto align = [&] { out.resize(base + ((at() + 3) & ~std::size_t{3}), 0); };
  out.resize(base + 56);
  const std::u16string &source =
      f_.hasEventSourceName && !f_.eventSourceName.empty() ? f_.eventSourceName : f_.providerName;
  appendUtf16Z(out, source);
  appendUtf16Z(out, f_.computer);
  std::uint32_t sidOffset = 0;
  if (!f_.sid.empty()) {
    align();
    sidOffset = static_cast<std::uint32_t>(at());
    out.insert(out.end(), f_.sid.begin(), f_.sid.end());
  }
  const auto stringOffset = static_cast<std::uint32_t>(at());
  appendUtf16(out, f_.strings);
  const auto dataOffset = static_cast<std::uint32_t>(at());
  out.insert(out.end(), f_.data.begin(), f_.data.end());
  align();
  if (f_.hasProviderGuid)
    appendRecordProvider(out, {f_.providerGuid, static_cast<std::uint8_t>(f_.version)});
  out.resize(out.size() + 4, 0);
  const auto length = static_cast<std::uint32_t>(at());

  std::uint16_t eventType = 4;
  if ((f_.keywords & keywordAuditFailure) != 0)
    eventType = 16;
  else if ((f_.keywords & keywordAuditSuccess) != 0)
    eventType = 8;
  else if (f_.level == 1 || f_.level == 2)
    eventType = 1;
  else if (f_.level == 3)
    eventType = 2;
  const std::uint32_t written = clampSeconds(fileTimeToUnixSeconds(f_.written));

  std::uint8_t *h = out.data() + base;
  std::memset(h, 0, 56);
  put32(h, length);
  put32(h + 4, 0x654C664C); // "LfLe"
  put32(h + 8, static_cast<std::uint32_t>(recordNumber()));
  put32(h + 12, f_.hasTimeCreated ? clampSeconds(f_.timeCreated) : written);
  put32(h + 16, written);
  put32(h + 20, static_cast<std::uint32_t>((f_.eventId & 0xFFFF) | (f_.qualifiers & 0xFFFF) << 16));
  put16(h + 24, eventType);
  put16(h + 26, f_.stringCount > 0xFFFF ? 0xFFFF : f_.stringCount);
  put16(h + 28, static_cast<std::uint32_t>(f_.task));
  if (f_.hasProviderGuid)
    put16(h + 30, kRecordProviderFlag);
  put32(h + 36, stringOffset);
  put32(h + 40, static_cast<std::uint32_t>(f_.sid.size()));
  put32(h + 44, sidOffset);
  put32(h + 48, static_cast<std::uint32_t>(f_.data.size()));
  put32(h + 52, dataOffset);
  put32(h + length - 4, length);
  return true;
}

} // namespace quillmark
