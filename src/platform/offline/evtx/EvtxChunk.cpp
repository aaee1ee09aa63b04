// Chunk header checks, record framing and the decoding of records through cached templates.
#include "platform/offline/evtx/EvtxChunk.h"

#include "platform/LittleEndian.h"
#include "platform/offline/evtx/Crc32.h"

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
  if (bytes.size() < headerSize || std::memcmp(bytes.data(), chunkSignature, 8) != 0)
    return Check::BadSignature;
  const std::uint8_t *p = bytes.data();
  const std::uint32_t freeSpace = le::u32(p + 0x30);
  if (le::u32(p + 0x28) != 0x80 || freeSpace < headerSize || freeSpace > bytes.size())
    return Check::BadOffsets;
  // The header checksum covers the first 120 bytes and the string and template tables.
  if (const std::uint32_t sum = le::u32(p + 0x7C); sum != 0) {
    const std::uint32_t crc =
        crc32(bytes.subspan(0x80, headerSize - 0x80), crc32(bytes.first(0x78)));
    if (crc != sum)
      return Check::BadHeaderChecksum;
  }
  free_ = freeSpace;
  return Check::Good;
}

bool EvtxChunk::recordAt(std::uint32_t offset, RecordHeader &header) const {
  if (!le::fits(free_, offset, minRecordSize))
    return false;
  const std::uint8_t *p = bytes_.data() + offset;
  header.size = le::u32(p + 4);
  if (le::u32(p) != recordSignature || header.size < minRecordSize ||
      !le::fits(free_, offset, header.size) || le::u32(p + header.size - 4) != header.size)
    return false;
  header.identifier = le::u64(p + 8);
  header.written = le::u64(p + 16);
  return true;
}

const EvtxChunk::Template &EvtxChunk::templateAt(std::uint32_t offset) {
  const auto found = templates_.find(offset);
  if (found != templates_.end())
    return found->second;
  Template &t = templates_[offset];
  const auto dataSize = le::u32(bytes_, std::uint64_t{offset} + 20);
  if (dataSize && le::fits(bytes_.size(), std::uint64_t{offset} + templateHeaderSize, *dataSize) &&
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
  if (operations_ > maxOperations)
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
      mapper.value(EvtxValue(EvtxValue::String, bytes_.subspan(op.offset, op.size)));
      break;
    case BinXmlOp::Char:
      mapper.value(EvtxValue(EvtxValue::String, std::span<const std::uint8_t>(op.character, 2)));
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
    const auto dataSize = le::u32(bytes_, std::uint64_t{pos} + 20);
    if (!dataSize || !le::fits(end, pos, std::uint64_t{templateHeaderSize} + *dataSize))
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
  return fragment(offset + recordHeaderSize, offset + header.size - 4, mapper, 0);
}

} // namespace quillmark
