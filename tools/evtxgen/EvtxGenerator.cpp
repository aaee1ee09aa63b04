// Writes .evtx files: file header, chunks, records and their binary XML.
#include "EvtxGenerator.h"

#include "ByteWriter.h"
#include "platform/LittleEndian.h"
#include "platform/offline/evtx/Crc32.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>

namespace quillmark {

namespace {

constexpr std::size_t kFileHeaderSize = 0x1000;
constexpr std::size_t kChunkSize = 0x10000;
constexpr std::size_t kChunkHeaderSize = 0x200;

// Converts a UTF-16 text to its little-endian bytes, with a trailing zero unit only when nul is
// set.
std::vector<std::uint8_t> utf16(const std::u16string &t, bool nul) {
  ByteWriter b;
  b.utf16(t);
  if (nul)
    b.u16(0);
  return b.take();
}

// The substitution values of an event, in the template's order.
enum Slot : std::uint16_t {
  ProviderName,
  SourceName,
  EventId,
  Qualifiers,
  Level,
  Task,
  Keywords,
  TimeCreated,
  RecordId,
  Computer,
  UserId,
  ProviderId,
  Version,
  // The index of the first EventData or UserData value, and so also the count of the System slots
  // above it (13).
  FirstData
};

// Template bodies by shape: the value types of the data part, which part, and a binary.
struct Shape {
  // A Shape is the map key for template reuse within a chunk, so two events with equal userData,
  // binary and value types share one template definition.
  bool userData;
  bool binary;
  std::vector<std::uint8_t> types;
  auto operator<=>(const Shape &) const = default;
};

// Binary XML of a template body whose names are all defined in place. Offsets are chunk
// offsets, so the body is built for the place it goes.
class TemplateBody {
public:
  // at is the chunk offset where the body's first byte will lie; every name offset is computed
  // from it.
  explicit TemplateBody(std::size_t at) : at_(at) {}
  ByteWriter out;

  void name(const std::u16string &n) {
    // The name offset field points at the name itself, which starts right after this 4-byte field.
    const auto here = static_cast<std::uint32_t>(at_ + out.size() + 4);
    out.u32(here);
    out.u32(0); // next name
    // The name hash: the low 16 bits of hash * 65599 + character over the name.
    std::uint32_t hash = 0;
    for (char16_t c : n)
      hash = hash * 65599u + c;
    out.u16(hash & 0xFFFF);
    out.u16(static_cast<std::uint32_t>(n.size()));
    out.utf16(n);
    out.u16(0);
  }
  // Elements record where their data size and attribute list size go, filled in when the
  // element ends.
  void open(const std::u16string &n, bool attributes) {
    // The 0x40 bit on the open-element token marks an element that carries an attribute list.
    out.u8(attributes ? 0x41 : 0x01);
    out.u16(0xFFFF); // dependency identifier: none
    // The data size field's position is kept so that end() or closeEmpty() can fill it in once the
    // element's length is known.
    const std::size_t dataSize = out.size();
    out.u32(0);
    name(n);
    std::size_t attributeSize = 0;
    if (attributes) {
      attributeSize = out.size();
      out.u32(0);
    }
    open_.push_back({dataSize, attributeSize});
  }
  void attribute(const std::u16string &n, bool more) {
    // The 0x40 bit says another attribute follows; callers pass more as false only for the last
    // attribute of an element.
    out.u8(more ? 0x46 : 0x06);
    name(n);
  }
  void subst(std::uint16_t index, std::uint8_t type, bool optional) {
    // 0x0E is the optional substitution token and 0x0D the normal one; the index selects the value
    // in the instance's value array.
    out.u8(optional ? 0x0E : 0x0D);
    out.u16(index);
    out.u8(type);
  }
  void literal(const std::u16string &t) {
    // A value text token with string type 0x01, its length in UTF-16 units, and no terminator.
    out.u8(0x05);
    out.u8(0x01);
    out.u16(static_cast<std::uint32_t>(t.size()));
    out.utf16(t);
  }
  void closeStart() {
    endAttributes();
    out.u8(0x02);
  }
  void closeEmpty() {
    endAttributes();
    out.u8(0x03);
    endElement();
  }
  void end() {
    out.u8(0x04);
    endElement();
  }
  // <name>%index</name>
  void simple(const std::u16string &n, std::uint16_t index, std::uint8_t type) {
    open(n, false);
    closeStart();
    subst(index, type, false);
    end();
  }

private:
  // The size of what follows a size field up to here.
  void patchSize(std::size_t field) {
    // The size counts the bytes after the 4-byte field, hence the subtraction of field + 4.
    out.set32(field, static_cast<std::uint32_t>(out.size() - field - 4));
  }
  void endAttributes() {
    // An attributeSize of 0 means no attribute list; a real field can never sit at offset 0
    // because the open token is written before it.
    if (open_.back().attributeSize != 0)
      patchSize(open_.back().attributeSize);
  }
  void endElement() {
    patchSize(open_.back().dataSize);
    open_.pop_back();
  }

  struct Open {
    std::size_t dataSize, attributeSize;
  };
  std::size_t at_;
  std::vector<Open> open_;
};

// The nesting must balance: each open is matched by end() or closeEmpty(), since endElement pops
// the innermost open element.
std::vector<std::uint8_t> templateBody(const Shape &shape, std::size_t at) {
  TemplateBody t(at);
  // The fragment header bytes 0F 01 01 00.
  t.out.u8(0x0F);
  t.out.u8(1);
  t.out.u8(1);
  t.out.u8(0);
  t.open(u"Event", false);
  t.closeStart();
  t.open(u"System", false);
  t.closeStart();
  t.open(u"Provider", true);
  t.attribute(u"Name", true);
  t.subst(ProviderName, 0x01, false);
  t.attribute(u"Guid", true);
  t.subst(ProviderId, 0x0F, true);
  t.attribute(u"EventSourceName", false);
  t.subst(SourceName, 0x01, true);
  t.closeEmpty();
  t.open(u"EventID", true);
  t.attribute(u"Qualifiers", false);
  t.subst(Qualifiers, 0x06, true);
  t.closeStart();
  t.subst(EventId, 0x06, false);
  t.end();
  t.simple(u"Version", Version, 0x04);
  t.simple(u"Level", Level, 0x04);
  t.simple(u"Task", Task, 0x06);
  t.simple(u"Keywords", Keywords, 0x15);
  t.open(u"TimeCreated", true);
  t.attribute(u"SystemTime", false);
  t.subst(TimeCreated, 0x11, false);
  t.closeEmpty();
  t.simple(u"EventRecordID", RecordId, 0x0A);
  t.open(u"Channel", false);
  t.closeStart();
  t.literal(u"Quillmark");
  t.end();
  t.simple(u"Computer", Computer, 0x01);
  t.open(u"Security", true);
  t.attribute(u"UserID", false);
  t.subst(UserId, 0x13, true);
  t.closeEmpty();
  t.end(); // System
  // Data substitution indexes start at FirstData and run in the same order as the values
  // ChunkWriter::add appends.
  std::uint16_t index = FirstData;
  if (shape.userData) {
    t.open(u"UserData", false);
    t.closeStart();
    t.open(u"EventXML", false);
    t.closeStart();
    for (std::size_t i = 0; i < shape.types.size(); ++i)
      t.simple(u"Param" + std::u16string(1, static_cast<char16_t>(u'1' + i % 9)), index++,
               shape.types[i]);
    t.end();
    t.end();
  } else {
    t.open(u"EventData", false);
    t.closeStart();
    for (std::size_t i = 0; i < shape.types.size(); ++i) {
      t.open(u"Data", true);
      t.attribute(u"Name", false);
      t.literal(u"param" + std::u16string(1, static_cast<char16_t>(u'1' + i % 9)));
      t.closeStart();
      t.subst(index++, shape.types[i], true);
      t.end();
    }
    // The Binary element always takes the index after the last data value, matching the one value
    // add appends last.
    if (shape.binary)
      t.simple(u"Binary", index++, 0x0E);
    t.end();
  }
  t.end(); // Event
  // The end-of-fragment token.
  t.out.u8(0x00);
  return t.out.take();
}

class ChunkWriter {
public:
  // chunk must point at a zeroed 64 KiB chunk buffer that outlives the writer; records are written
  // from just after the 0x200-byte header.
  explicit ChunkWriter(std::uint8_t *chunk) : c_(chunk) {}

  // Appends the record; false when it does not fit.
  bool add(const EvtxGeneratedEvent &e, std::uint64_t id, std::uint64_t time, bool spoil) {
    // Binary is only part of the shape for EventData events, so a UserData event's binary bytes
    // are never written.
    Shape shape{e.userData, !e.binary.empty() && !e.userData, {}};
    for (const auto &v : e.values)
      shape.types.push_back(v.type);
    const auto found = templates_.find(shape);
    const std::size_t recordAt = free_;
    // The template instance token starts after the 24-byte record header and the 4-byte fragment
    // header.
    const std::size_t instanceAt = recordAt + 24 + 4;
    ByteWriter x;
    x.u8(0x0F);
    x.u8(1);
    x.u8(1);
    x.u8(0);
    x.u8(0x0C);
    x.u8(0x01);
    x.u32(static_cast<std::uint32_t>(templates_.size() + 1));
    std::uint32_t definition = 0;
    if (found != templates_.end()) {
      definition = found->second;
      x.u32(definition);
    } else {
      // The definition starts 10 bytes after the instance token (token, version byte, 4-byte id,
      // 4-byte offset), and its body a further 24 bytes in (next offset, 16-byte identifier,
      // size).
      definition = static_cast<std::uint32_t>(instanceAt + 10);
      x.u32(definition);
      const auto body = templateBody(shape, definition + 24);
      x.u32(0);
      for (std::size_t i = 0; i < 16; ++i)
        x.u8(static_cast<std::uint32_t>(templates_.size() * 16 + i));
      x.u32(static_cast<std::uint32_t>(body.size()));
      x.append(body);
    }
    // The vector starts with the 13 System slots indexed by Slot; data values and the binary are
    // appended after, so their positions match the template's indexes.
    std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> values(FirstData);
    values[ProviderName] = {0x01, utf16(e.provider, false)};
    // An empty optional text becomes a null value: type 0x00 with no bytes.
    values[SourceName] = {e.eventSourceName.empty() ? 0x00 : 0x01, utf16(e.eventSourceName, false)};
    values[EventId] = {0x06, le::bytesOf(e.eventId, 2)};
    values[Qualifiers] = {e.hasQualifiers ? 0x06 : 0x00, e.hasQualifiers
                                                             ? le::bytesOf(e.qualifiers, 2)
                                                             : std::vector<std::uint8_t>()};
    values[Level] = {0x04, le::bytesOf(e.level, 1)};
    values[Task] = {0x06, le::bytesOf(e.task, 2)};
    values[Keywords] = {0x15, le::bytesOf(e.keywords, 8)};
    values[TimeCreated] = {0x11, le::bytesOf(time, 8)};
    values[RecordId] = {0x0A, le::bytesOf(id, 8)};
    values[Computer] = {0x01, utf16(e.computer, false)};
    values[UserId] = {e.sid.empty() ? 0x00 : 0x13, e.sid};
    values[ProviderId] = {e.providerGuid.empty() ? 0x00 : 0x0F, e.providerGuid};
    values[Version] = {0x04, le::bytesOf(e.version, 1)};
    for (const auto &v : e.values)
      values.emplace_back(v.type, v.bytes);
    if (shape.binary)
      values.emplace_back(0x0E, e.binary);
    x.u32(static_cast<std::uint32_t>(values.size()));
    for (const auto &v : values) {
      x.u16(static_cast<std::uint32_t>(v.second.size()));
      x.u8(v.first);
      x.u8(0);
    }
    for (const auto &v : values)
      x.append(v.second);
    x.u8(0x00); // end of the record's fragment
    // Byte 4 is the template instance token, just after the 4-byte fragment header.
    if (spoil)
      x.bytes()[4] = 0xFF; // no token has this value
    // The record is its 24-byte header, the binary XML, and a trailing 4-byte copy of the size.
    const std::size_t size = 24 + x.size() + 4;
    // Nothing has been written and templates_ is not yet changed, so a failed add leaves the
    // writer as it was and the caller can retry in a new chunk, where the template is defined
    // again.
    if (free_ + size > kChunkSize)
      return false;
    std::uint8_t *r = c_ + free_;
    le::put32(r, 0x00002A2A);
    le::put32(r + 4, static_cast<std::uint32_t>(size));
    le::put64(r + 8, id);
    // The written time falls back to the creation time when the event sets none.
    le::put64(r + 16, e.written != 0 ? e.written : time);
    std::memcpy(r + 24, x.bytes().data(), x.size());
    le::put32(r + size - 4, static_cast<std::uint32_t>(size));
    if (found == templates_.end())
      templates_.emplace(shape, definition);
    if (count_++ == 0)
      firstId_ = id;
    lastId_ = id;
    // The chunk offset of the last record, written to the header by finish().
    lastRecord_ = static_cast<std::uint32_t>(free_);
    free_ += size;
    return true;
  }

  std::size_t count() const { return count_; }

  void finish(std::uint64_t firstNumber, bool checksums) {
    std::memcpy(c_, "ElfChnk", 8);
    le::put64(c_ + 0x08, firstNumber);
    // Only called with at least one record, since writeEvtxLog never keeps a writer whose first
    // add failed.
    le::put64(c_ + 0x10, firstNumber + count_ - 1);
    le::put64(c_ + 0x18, firstId_);
    le::put64(c_ + 0x20, lastId_);
    le::put32(c_ + 0x28, 0x80);
    le::put32(c_ + 0x2C, lastRecord_);
    le::put32(c_ + 0x30, static_cast<std::uint32_t>(free_));
    if (checksums) {
      // The data checksum covers the records only, from the end of the header up to the free
      // offset.
      le::put32(c_ + 0x34, crc32(std::span<const std::uint8_t>(c_ + kChunkHeaderSize,
                                                               free_ - kChunkHeaderSize)));
      // The header checksum continues the CRC of bytes 0 to 0x78 over 0x80 to the end of the
      // header, skipping 0x78 to 0x80 where the checksum itself lies.
      const std::uint32_t header =
          crc32(std::span<const std::uint8_t>(c_ + 0x80, kChunkHeaderSize - 0x80),
                crc32(std::span<const std::uint8_t>(c_, 0x78)));
      le::put32(c_ + 0x7C, header);
    }
  }

private:
  std::uint8_t *c_;
  std::size_t free_ = kChunkHeaderSize;
  std::size_t count_ = 0;
  std::uint64_t firstId_ = 0, lastId_ = 0;
  std::uint32_t lastRecord_ = kChunkHeaderSize;
  // Template definitions of this chunk by shape, as chunk offsets; each chunk starts with an empty
  // map, so templates are never referenced across chunks.
  std::map<Shape, std::uint32_t> templates_;
};

// An element without attributes whose name is defined in place, up to its close-start token.
void startElement(ByteWriter &b, const std::u16string &name) {
  const auto at = static_cast<std::uint32_t>(b.size());
  b.u8(0x01);
  b.u16(0xFFFF);
  b.u32(0); // data size, not read
  // The name offset points 11 bytes in, past the token, the dependency identifier, the data size
  // and this field, where the name is defined.
  b.u32(at + 11);
  b.u32(0); // next name
  b.u16(0); // hash, not read
  b.u16(static_cast<std::uint32_t>(name.size()));
  b.utf16(name);
  b.u16(0);
  b.u8(0x02);
}

// A template instance whose definition (of body) follows in place, at the end of b.
void definedInstance(ByteWriter &b, std::uint32_t id, const std::vector<std::uint8_t> &body) {
  b.u8(0x0C);
  b.u8(0x01);
  b.u32(id);
  // The definition begins right after this 4-byte offset field.
  b.u32(static_cast<std::uint32_t>(b.size() + 4));
  b.u32(0); // next definition
  for (int i = 0; i < 16; ++i)
    b.u8(id);
  b.u32(static_cast<std::uint32_t>(body.size()));
  b.append(body);
}

// The records of the nested-template shape in one chunk (see EvtxLayout::NestedTemplate).
void writeNestedTemplateChunk(const EvtxLayout &layout, std::uint8_t *chunk) {
  const EvtxLayout::NestedTemplate &nested = layout.nestedTemplate;
  ByteWriter b;
  // The buffer starts with a blank header so that its offsets are the chunk offsets the name and
  // definition fields need.
  b.zeros(kChunkHeaderSize);
  std::uint32_t outerDefinition = 0, innerDefinition = 0, lastRecord = kChunkHeaderSize;
  std::uint64_t id = layout.firstRecordId;
  for (std::uint32_t r = 0; r < nested.records; ++r) {
    const auto start = static_cast<std::uint32_t>(b.size());
    b.u32(0x2A2A);
    b.u32(0); // size, set below
    b.u64(id);
    // Every record of this shape carries the same fixed FILETIME.
    b.u64(0x01D740D2A8E5C000ull);
    b.u32(0x0001010F); // fragment header
    if (r == 0) {
      // <Event><EventData> substitutions of value 0, a nested document </EventData></Event>
      std::vector<std::uint8_t> body;
      {
        ByteWriter e;
        // Names defined in place need chunk offsets: the body starts after the instance token
        // (10 bytes) and the definition header (24 bytes).
        e.zeros(b.size() + 10 + 24);
        e.u32(0x0001010F);
        startElement(e, u"Event");
        startElement(e, u"EventData");
        for (std::uint32_t i = 0; i < nested.substitutions; ++i) {
          // Each substitution refers to value 0, typed 0x21, so every one of them expands the same
          // nested document.
          e.u8(0x0D);
          e.u16(0);
          e.u8(0x21);
        }
        e.u8(0x04);
        e.u8(0x04);
        e.u8(0x00);
        // Only the part after the padding is the body; the padding only made the offsets right.
        body.assign(e.bytes().begin() + static_cast<std::ptrdiff_t>(b.size() + 34),
                    e.bytes().end());
      }
      // This equals the offset definedInstance writes for the definition, so later records can
      // reference it.
      outerDefinition = static_cast<std::uint32_t>(b.size() + 10);
      definedInstance(b, 1, body);
      // One value: the nested document, whose template <Data>text</Data> is defined in it.
      ByteWriter inner;
      // The value's bytes start after the value count (4 bytes) and the single value descriptor (4
      // bytes).
      const std::size_t valueAt = b.size() + 4 + 4;
      inner.zeros(valueAt);
      inner.u32(0x0001010F);
      {
        ByteWriter e;
        e.zeros(inner.size() + 34);
        e.u32(0x0001010F);
        startElement(e, u"Data");
        e.u8(0x05);
        e.u8(0x01);
        e.u16(nested.textUnits);
        for (std::uint32_t i = 0; i < nested.textUnits; ++i)
          e.u16(u'a' + i % 26);
        e.u8(0x04);
        e.u8(0x00);
        innerDefinition = static_cast<std::uint32_t>(inner.size() + 10);
        definedInstance(inner, 2,
                        std::vector<std::uint8_t>(
                            e.bytes().begin() + static_cast<std::ptrdiff_t>(inner.size() + 34),
                            e.bytes().end()));
      }
      inner.u32(1);
      inner.u32(0); // a null value
      const std::size_t valueSize = inner.size() - valueAt;
      // A value descriptor holds its size in 16 bits.
      if (valueSize > 0xFFFF)
        throw std::invalid_argument("the nested document does not fit a value");
      b.u32(1);
      b.u16(static_cast<std::uint32_t>(valueSize));
      b.u8(0x21);
      b.u8(0);
      b.append(std::span(inner.bytes()).subspan(valueAt));
    } else {
      // Both templates by reference.
      b.u8(0x0C);
      b.u8(0x01);
      b.u32(1);
      b.u32(outerDefinition);
      b.u32(1);
      // 22 is the size of the reference form written below: fragment header 4, instance token and
      // version 2, id 4, offset 4, value count 4, and one descriptor 4.
      b.u16(22);
      b.u8(0x21);
      b.u8(0);
      b.u32(0x0001010F);
      b.u8(0x0C);
      b.u8(0x01);
      b.u32(2);
      b.u32(innerDefinition);
      b.u32(1);
      b.u32(0);
    }
    // Pads so that the whole record, trailing size included, is a multiple of 8 bytes.
    while ((b.size() + 4) % 8 != 0)
      b.u8(0);
    const auto size = static_cast<std::uint32_t>(b.size() + 4 - start);
    b.u32(size);
    // A first record that overflows is an error; a later one is dropped and the chunk ends with
    // the records before it.
    if (b.size() > kChunkSize) {
      if (r == 0)
        throw std::invalid_argument("the nested-template record does not fit a chunk");
      b.bytes().resize(start);
      break;
    }
    b.set32(start + 4, size);
    lastRecord = start;
    ++id;
  }
  std::memcpy(chunk, b.bytes().data(), b.size());
  // The signature overwrites the start of the blank header copied in just above.
  std::memcpy(chunk, "ElfChnk", 8);
  const std::uint64_t count = id - layout.firstRecordId;
  le::put64(chunk + 0x08, 1);
  le::put64(chunk + 0x10, count);
  le::put64(chunk + 0x18, layout.firstRecordId);
  le::put64(chunk + 0x20, id - 1);
  le::put32(chunk + 0x28, 0x80);
  le::put32(chunk + 0x2C, lastRecord);
  le::put32(chunk + 0x30, static_cast<std::uint32_t>(b.size()));
  // The checksums are computed the same way as in ChunkWriter::finish.
  if (!layout.noChecksums) {
    le::put32(chunk + 0x34, crc32(std::span<const std::uint8_t>(chunk + kChunkHeaderSize,
                                                                b.size() - kChunkHeaderSize)));
    le::put32(chunk + 0x7C,
              crc32(std::span<const std::uint8_t>(chunk + 0x80, kChunkHeaderSize - 0x80),
                    crc32(std::span<const std::uint8_t>(chunk, 0x78))));
  }
}

} // namespace

std::vector<std::uint8_t> writeEvtxLog(const std::vector<EvtxGeneratedEvent> &events,
                                       const EvtxLayout &layout) {
  std::vector<std::uint8_t> file(kFileHeaderSize, 0);
  std::uint64_t id = layout.firstRecordId;
  std::uint64_t number = 1;
  std::size_t chunks = 0;
  std::uint64_t chunkFirstNumber = 1;
  // Each chunk is appended to the file vector; the returned writer points into it, so a later
  // resize can move that memory.
  auto startChunk = [&] {
    file.resize(file.size() + kChunkSize, 0);
    ++chunks;
    return ChunkWriter(file.data() + file.size() - kChunkSize);
  };
  auto endChunk = [&](ChunkWriter &w) {
    w.finish(chunkFirstNumber, !layout.noChecksums);
    chunkFirstNumber = number;
  };
  std::optional<ChunkWriter> writer;
  // A nested-template layout replaces the events: the loop below then runs over an empty list.
  if (layout.nestedTemplate.records > 0) {
    file.resize(file.size() + kChunkSize, 0);
    ++chunks;
    writeNestedTemplateChunk(layout, file.data() + kFileHeaderSize);
    // The chunk header's last record number equals the count of nested records, so ids continue
    // right after them.
    id = layout.firstRecordId + le::u64(file.data() + kFileHeaderSize + 0x10);
  }
  for (const EvtxGeneratedEvent &e :
       (layout.nestedTemplate.records > 0 ? std::vector<EvtxGeneratedEvent>() : events)) {
    // A repeat of 0 still writes the event once.
    for (std::uint32_t r = 0; r < std::max<std::uint32_t>(1, e.repeat); ++r) {
      const std::uint64_t time = e.timeCreated + r * e.timeStep;
      const bool spoil = std::find(layout.badRecords.begin(), layout.badRecords.end(), id) !=
                         layout.badRecords.end();
      if (!writer)
        writer.emplace(startChunk());
      // The current chunk must be finished before startChunk resizes the file, because the resize
      // can move the memory the old writer points at.
      if (!writer->add(e, id, time, spoil)) {
        // The writer was started empty just before this add, so the event fails even in a fresh
        // chunk.
        if (writer->count() == 0)
          throw std::invalid_argument("an event does not fit a chunk");
        endChunk(*writer);
        writer.emplace(startChunk());
        if (!writer->add(e, id, time, spoil))
          throw std::invalid_argument("an event does not fit a chunk");
      }
      ++id;
      ++number;
    }
  }
  if (writer)
    endChunk(*writer);
  // Chunk numbers beyond those written are ignored; the 'X' spoils the first signature byte.
  for (std::uint32_t c : layout.badChunks)
    if (c < chunks)
      file[kFileHeaderSize + c * kChunkSize] = 'X';
  // A reserved header byte, inside what the header checksum covers.
  for (std::uint32_t c : layout.badHeaderChecksums)
    if (c < chunks)
      file[kFileHeaderSize + c * kChunkSize + 0x40] ^= 0x5A;
  // Records are walked by the size read before any patch, so spoiling one size does not derail the
  // walk to the following records.
  for (std::size_t c = 0; c < chunks && !layout.badRecordSizes.empty(); ++c) {
    std::uint8_t *chunk = file.data() + kFileHeaderSize + c * kChunkSize;
    const std::uint32_t free = le::u32(chunk + 0x30);
    for (std::uint32_t at = kChunkHeaderSize; at + 24 <= free;) {
      const std::uint32_t size = le::u32(chunk + at + 4);
      if (std::find(layout.badRecordSizes.begin(), layout.badRecordSizes.end(),
                    le::u64(chunk + at + 8)) != layout.badRecordSizes.end())
        le::put32(chunk + at + 4, 0xFFF0);
      // A size below a record header would stop the walk from advancing, so it ends the chunk's
      // walk.
      if (size < 24)
        break;
      at += size;
    }
  }
  // Spare chunks are added after all damage, as all-zero chunks not counted in the header.
  file.resize(file.size() + layout.spareChunks * kChunkSize, 0);

  std::uint8_t *h = file.data();
  std::memcpy(h, "ElfFile", 8);
  // A dirty header shows at most one chunk; with no chunks both the count and the last chunk
  // number are 0.
  const std::uint64_t shownChunks = layout.dirty ? std::min<std::size_t>(chunks, 1) : chunks;
  le::put64(h + 0x08, 0);
  le::put64(h + 0x10, shownChunks == 0 ? 0 : shownChunks - 1);
  // The id the next record would take.
  le::put64(h + 0x18, id);
  le::put32(h + 0x20, 0x80);
  le::put16(h + 0x24, 1);      // minor version
  le::put16(h + 0x26, 3);      // major version
  le::put16(h + 0x28, 0x1000); // header block size
  le::put16(h + 0x2A, static_cast<std::uint16_t>(shownChunks));
  le::put32(h + 0x78, layout.dirty ? 1 : 0);
  if (!layout.noChecksums)
    le::put32(h + 0x7C, crc32(std::span<const std::uint8_t>(h, 0x78)));
  // The cut comes after all checksums, so they cover the whole file; 0 or a length not below the
  // file's size leaves it whole.
  if (layout.cutAt != 0 && layout.cutAt < file.size())
    file.resize(static_cast<std::size_t>(layout.cutAt));
  return file;
}

} // namespace quillmark
