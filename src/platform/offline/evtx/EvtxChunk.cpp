// Chunk header checks, record framing and the decoding of records through cached templates.
#include "platform/offline/evtx/EvtxChunk.h"

#include "platform/LittleEndian.h"
#include "platform/offline/evtx/Crc32.h"
#include "platform/offline/evtx/EvtxLayout.h"

#include <algorithm>
#include <cstring>

namespace quillmark {

namespace {

constexpr std::uint8_t chunkSignature[8] = {'E', 'l', 'f', 'C', 'h', 'n', 'k', 0};
constexpr std::uint32_t recordSignature = 0x00002A2A; // "**\0\0"
// A template definition: next definition (4), GUID (16), size of its binary XML (4).
constexpr std::uint32_t templateHeaderSize = 24;

} // namespace

EvtxChunk::Check EvtxChunk::open(std::span<const std::uint8_t> bytes) {
  bytes_ = bytes;
  templates_.clear();
  templateBytes_ = 0;
  free_ = 0;
  if (bytes.size() < headerSize ||
      std::memcmp(bytes.data(), chunkSignature, evtxchunk::signatureSize) != 0)
    return Check::BadSignature;
  const std::uint8_t *p = bytes.data();
  const std::uint32_t freeSpace = le::u32(p + evtxchunk::freeSpaceOffset);
  // Past the end of the bytes (a cut last chunk) or otherwise impossible: the records are
  // looked for up to the end of the bytes.
  if (le::u32(p + evtxchunk::headerSize) != evtxchunk::fieldsSize || freeSpace < headerSize ||
      freeSpace > bytes.size()) {
    free_ = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), size));
    return Check::BadOffsets;
  }
  free_ = freeSpace;
  // The header checksum covers the first 120 bytes and the string and template tables.
  if (const std::uint32_t sum = le::u32(p + evtxchunk::headerChecksum); sum != 0) {
    const std::uint32_t crc =
        crc32(bytes.subspan(evtxchunk::fieldsSize, headerSize - evtxchunk::fieldsSize),
              crc32(bytes.first(evtxchunk::checkedFieldsSize)));
    if (crc != sum)
      return Check::BadHeaderChecksum;
  }
  return Check::Good;
}

std::uint64_t EvtxChunk::firstRecordId() const {
  return bytes_.size() >= headerSize ? le::u64(bytes_.data() + evtxchunk::firstRecordIdentifier)
                                     : 0;
}

std::uint64_t EvtxChunk::lastRecordId() const {
  return bytes_.size() >= headerSize ? le::u64(bytes_.data() + evtxchunk::lastRecordIdentifier) : 0;
}

std::uint32_t EvtxChunk::nextRecordAfter(std::uint32_t offset) const {
  RecordHeader header;
  for (std::uint32_t at = offset + 1; le::fits(free_, at, minRecordSize); ++at) {
    const std::uint8_t *p = bytes_.data() + at;
    if (p[0] == 0x2A && p[1] == 0x2A && p[2] == 0 && p[3] == 0 && recordAt(at, header))
      return at;
  }
  return free_;
}

bool EvtxChunk::recordAt(std::uint32_t offset, RecordHeader &header) const {
  if (!le::fits(free_, offset, minRecordSize))
    return false;
  const std::uint8_t *p = bytes_.data() + offset;
  header.size = le::u32(p + evtxrecord::size);
  if (le::u32(p + evtxrecord::signature) != recordSignature || header.size < minRecordSize ||
      !le::fits(free_, offset, header.size) || le::u32(p + header.size - 4) != header.size)
    return false;
  header.identifier = le::u64(p + evtxrecord::identifier);
  header.written = le::u64(p + evtxrecord::written);
  return true;
}

bool EvtxChunk::unusedFrom(std::uint32_t offset) const {
  if (offset >= free_)
    return true;
  const auto rest = bytes_.subspan(offset, free_ - offset);
  return std::all_of(rest.begin(), rest.end(), [](std::uint8_t b) { return b == 0; });
}

const EvtxChunk::Template &EvtxChunk::templateAt(std::uint32_t offset) {
  const auto found = templates_.find(offset);
  if (found != templates_.end())
    return found->second;
  Template &t = templates_[offset];
  // A definition of no binary XML describes no event.
  const auto dataSize = le::u32(bytes_, std::uint64_t{offset} + evtxtemplate::dataSize);
  if (dataSize && *dataSize != 0 &&
      le::fits(bytes_.size(), std::uint64_t{offset} + templateHeaderSize, *dataSize) &&
      templateBytes_ + *dataSize <= maxTemplateBytes) {
    templateBytes_ += *dataSize;
    const std::uint32_t begin = offset + templateHeaderSize;
    t.valid = compiled_.compile(bytes_, begin, begin + *dataSize, t.ops);
    if (!t.valid)
      t.ops = {};
  }
  return t;
}

bool EvtxChunk::replay(const std::vector<BinXmlOp> &ops, std::span<const EvtxValue> values,
                       EvtxEventMapper &mapper, std::size_t nesting) {
  operations_ += ops.size();
  work_ += ops.size();
  if (operations_ > maxOperations || work_ > maxRecordWork)
    return false;
  for (const BinXmlOp &op : ops) {
    switch (op.kind) {
    case BinXmlOp::Start:
      mapper.startElement(op.name);
      break;
    case BinXmlOp::Attribute:
      mapper.attribute(op.name);
      break;
    case BinXmlOp::CloseStart:
      mapper.closeStart();
      break;
    case BinXmlOp::End:
      mapper.endElement();
      break;
    case BinXmlOp::Text:
      // Literal text counts against the record's bounds as values do.
      work_ += op.size;
      if (work_ > maxRecordWork)
        return false;
      mapper.value(EvtxValue(EvtxValue::String, bytes_.subspan(op.offset, op.size)));
      if (mapper.tooLarge())
        return false;
      break;
    case BinXmlOp::Char:
      mapper.value(EvtxValue(EvtxValue::String, std::span<const std::uint8_t>(op.character, 2)));
      if (mapper.tooLarge())
        return false;
      break;
    case BinXmlOp::Subst: {
      // A substitution beyond the values given stands for nothing, as a null value does.
      if (op.index >= values.size())
        break;
      const EvtxValue &v = values[op.index];
      if (v.type() == EvtxValue::Null || v.bytes().empty()) {
        if (op.optional)
          mapper.omittedValue();
        break;
      }
      // Every value counts against the record's work: a nested document is parsed again each
      // time it is substituted.
      work_ += v.bytes().size();
      if (work_ > maxRecordWork)
        return false;
      if (v.type() == EvtxValue::BinXml) {
        const auto begin = static_cast<std::uint32_t>(v.bytes().data() - bytes_.data());
        if (!fragment(begin, begin + static_cast<std::uint32_t>(v.bytes().size()), mapper,
                      nesting + 1))
          return false;
        break;
      }
      mapper.value(v);
      if (mapper.tooLarge())
        return false;
      break;
    }
    }
  }
  return true;
}

bool EvtxChunk::fragment(std::uint32_t pos, std::uint32_t end, EvtxEventMapper &mapper,
                         std::size_t nesting) {
  if (nesting >= maxNesting || end > bytes_.size() || pos > end)
    return false;
  if (pos < end && bytes_[pos] == BinXmlCompiler::FragmentHeader) {
    if (!le::fits(end, pos, 4))
      return false;
    pos += 4;
  }
  if (pos >= end || bytes_[pos] != BinXmlCompiler::TemplateInstance) {
    std::vector<BinXmlOp> &ops = plain_[nesting];
    ops.clear();
    if (!BinXmlCompiler(bytes_).compile(pos, end, false, ops))
      return false;
    return replay(ops, {}, mapper, nesting);
  }
  // Token (1), unknown (1), template identifier (4), definition offset (4); the definition
  // itself follows when it is defined here for the first time.
  if (!le::fits(end, pos, 10))
    return false;
  const std::uint32_t definition = le::u32(bytes_.data() + pos + 6);
  pos += 10;
  if (definition == pos) {
    const auto dataSize = le::u32(bytes_, std::uint64_t{pos} + evtxtemplate::dataSize);
    if (!dataSize || *dataSize == 0 ||
        !le::fits(end, pos, std::uint64_t{templateHeaderSize} + *dataSize))
      return false;
    pos += templateHeaderSize + *dataSize;
  }
  const Template &t = templateAt(definition);
  if (!t.valid)
    return false;
  // The value count, a descriptor (size 2, type 1, unused 1) per value, then the values.
  const auto count = le::u32(bytes_, pos);
  if (!count || !le::fits(end, pos + 4ull, 4ull * *count))
    return false;
  std::vector<EvtxValue> &values = values_[nesting];
  values.clear();
  const std::uint8_t *descriptor = bytes_.data() + pos + 4;
  std::uint64_t at = pos + 4ull + 4ull * *count;
  for (std::uint32_t i = 0; i < *count; ++i, descriptor += 4) {
    const std::uint16_t valueSize = le::u16(descriptor);
    if (!le::fits(end, at, valueSize))
      return false;
    values.emplace_back(descriptor[2], bytes_.subspan(static_cast<std::size_t>(at), valueSize));
    at += valueSize;
  }
  return replay(*t.ops, values, mapper, nesting);
}

bool EvtxChunk::decode(std::uint32_t offset, EvtxEventMapper &mapper) {
  RecordHeader header;
  if (!recordAt(offset, header))
    return false;
  mapper.begin(header.identifier, header.written);
  operations_ = 0;
  work_ = 0;
  // A record whose document has no element describes no event: damage, not a blank event.
  return fragment(offset + recordHeaderSize, offset + header.size - 4, mapper, 0) &&
         mapper.elements() > 0;
}

} // namespace quillmark
