// Binary XML tokens of one chunk compiled into replayable operations.
#include "platform/offline/evtx/BinXmlCompiler.h"

#include "platform/LittleEndian.h"

namespace quillmark {

namespace {

// A name structure: offset of the next name (4), hash (2), character count (2), the characters
// and a terminating NUL.
constexpr std::uint32_t nameHeaderSize = 8;

} // namespace

// Every lookup is recorded when a recorder is set, even one that then fails. The character count
// sits 6 bytes into the structure and the characters start 8 bytes in, so a name of 3 characters
// at offset 40 needs bytes 48 to 53 inside the chunk.
std::optional<EvtxName> BinXmlCompiler::nameAt(std::uint32_t offset) const {
  if (nameReads_ != nullptr)
    nameReads_->push_back(offset);
  const auto count = le::u16(chunk_, std::uint64_t{offset} + 6);
  if (!count || !le::fits(chunk_.size(), std::uint64_t{offset} + nameHeaderSize, 2ull * *count))
    return std::nullopt;
  return evtxNameOf(chunk_.data() + offset + nameHeaderSize, *count);
}

// A name defined elsewhere leaves pos unchanged. A name defined in place spans the 8-byte header,
// its characters and a 2-byte NUL, so 4 characters at pos 100 move pos to 118.
std::optional<std::uint32_t> BinXmlCompiler::skipInlineName(std::uint32_t nameOffset,
                                                            std::uint32_t pos,
                                                            std::uint32_t end) const {
  if (nameOffset != pos)
    return pos;
  const auto count = le::u16(chunk_, std::uint64_t{pos} + 6);
  const std::uint64_t size = nameHeaderSize + 2ull * (count ? *count : 0) + 2;
  if (!count || !le::fits(end, pos, size))
    return std::nullopt;
  return static_cast<std::uint32_t>(pos + size);
}

bool BinXmlCompiler::isValueToken(std::uint8_t token) {
  switch (token & static_cast<std::uint8_t>(~moreFlag)) {
  case Value:
  case CDataSection:
  case CharReference:
  case EntityReference:
    return true;
  default:
    // Substitution tokens count only as written, without the more flag, unlike the four kinds
    // above.
    return token == NormalSubstitution || token == OptionalSubstitution;
  }
}

bool BinXmlCompiler::valueItem(std::uint32_t &pos, std::uint32_t end, bool substitutions,
                               std::vector<BinXmlOp> &ops) const {
  const std::uint8_t token = chunk_[pos];
  const std::uint8_t *p = chunk_.data() + pos;
  BinXmlOp op;
  switch (token & static_cast<std::uint8_t>(~moreFlag)) {
  case Value:
  case CDataSection: {
    // A value token carries a type byte; only texts appear in binary XML values.
    const std::uint32_t head = (token & ~moreFlag) == Value ? 4 : 3;
    if (!le::fits(end, pos, head) || ((token & ~moreFlag) == Value && p[1] != EvtxValue::String))
      return false;
    // The count is the head's last two bytes: a Value of 5 characters at pos 200 gives text at 204
    // of 10 bytes and moves pos to 214.
    const std::uint32_t count = le::u16(p + head - 2);
    if (!le::fits(end, pos + head, 2ull * count))
      return false;
    op.kind = BinXmlOp::Text;
    op.offset = pos + head;
    op.size = 2 * count;
    pos += head + 2 * count;
    break;
  }
  case CharReference:
    if (!le::fits(end, pos, 3))
      return false;
    op.kind = BinXmlOp::Char;
    // The two bytes are kept as stored, one little-endian UTF-16 unit, and are not decoded here.
    op.character[0] = p[1];
    op.character[1] = p[2];
    pos += 3;
    break;
  case EntityReference: {
    if (!le::fits(end, pos, 5))
      return false;
    const std::uint32_t nameOffset = le::u32(p + 1);
    // The entity's name may follow in place; pos moves past it first, and the name is then read
    // wherever it lies.
    const auto after = skipInlineName(nameOffset, pos + 5, end);
    if (!after)
      return false;
    pos = *after;
    if (nameReads_ != nullptr)
      nameReads_->push_back(nameOffset);
    // The five predefined entities; others stand for nothing the mapping needs.
    const auto count = le::u16(chunk_, std::uint64_t{nameOffset} + 6);
    if (!count ||
        !le::fits(chunk_.size(), std::uint64_t{nameOffset} + nameHeaderSize, 2ull * *count))
      return false;
    std::u16string name;
    // At most 8 characters are gathered, which is enough to tell the five names apart; a longer
    // name cannot equal any of them.
    for (std::uint32_t i = 0; i < *count && i < 8; ++i)
      name.push_back(
          static_cast<char16_t>(le::u16(chunk_.data() + nameOffset + nameHeaderSize + 2 * i)));
    char16_t c = 0;
    if (name == u"lt")
      c = u'<';
    else if (name == u"gt")
      c = u'>';
    else if (name == u"amp")
      c = u'&';
    else if (name == u"quot")
      c = u'"';
    else if (name == u"apos")
      c = u'\'';
    // An unknown entity is consumed but emits no op, so the text on either side joins without it.
    if (c == 0)
      return true;
    op.kind = BinXmlOp::Char;
    // The low byte is enough because all five replacements are ASCII; the character is stored like
    // a character reference's little-endian unit.
    op.character[0] = static_cast<std::uint8_t>(c);
    op.character[1] = 0;
    break;
  }
  default: // substitutions: index (2) and value type (1)
    if (!substitutions || !le::fits(end, pos, 4))
      return false;
    // The trailing type byte is skipped; only the index and whether the value may be absent are
    // kept.
    op.kind = BinXmlOp::Subst;
    op.optional = token == OptionalSubstitution;
    op.index = le::u16(p + 1);
    pos += 4;
    break;
  }
  ops.push_back(op);
  return true;
}

bool BinXmlCompiler::element(std::uint32_t &pos, std::uint32_t end, bool substitutions,
                             std::size_t depth, std::vector<BinXmlOp> &ops) const {
  // This bounds the recursion: an element nested 64 levels below a top-level element fails the
  // whole compile.
  if (depth >= maxDepth)
    return false;
  // Token (1), dependency identifier (2), data size (4), name offset (4). Elements of a plain
  // fragment (events forwarded from another computer) are written without the dependency
  // identifier; there it is taken to be absent when the name offset read that way names the
  // structure that follows or one written earlier.
  if (!le::fits(end, pos, 9))
    return false;
  const std::uint8_t token = chunk_[pos];
  // Template bodies always use the 11-byte head. In a plain fragment, the 9-byte head is chosen
  // when the 4 bytes at pos+5 name a readable structure, either right after a 9-byte head or
  // before this element.
  std::uint32_t head = 11;
  if (!substitutions) {
    const std::uint32_t shortName = le::u32(chunk_.data() + pos + 5);
    if ((shortName == pos + 9 || shortName < pos) && nameAt(shortName))
      head = 9;
  }
  if (!le::fits(end, pos, head))
    return false;
  // The name offset is the head's last 4 bytes. At pos 300 with an 11-byte head, it is read from
  // 307, and an in-place name would start at 311.
  const std::uint32_t nameOffset = le::u32(chunk_.data() + pos + head - 4);
  const auto afterName = skipInlineName(nameOffset, pos + head, end);
  if (!afterName)
    return false;
  const auto name = nameAt(nameOffset);
  if (!name)
    return false;
  pos = *afterName;
  BinXmlOp start;
  start.kind = BinXmlOp::Start;
  start.name = *name;
  ops.push_back(start);

  if ((token & moreFlag) != 0) {
    // The attribute list's size, then attributes while their tokens say more follow.
    if (!le::fits(end, pos, 4))
      return false;
    // The list's size is not used; attributes are parsed token by token instead.
    pos += 4;
    for (;;) {
      if (pos >= end)
        return false;
      const std::uint8_t attribute = chunk_[pos];
      // Any token other than an attribute ends the list, even when the previous attribute's flag
      // promised more.
      if ((attribute & ~moreFlag) != AttributeToken)
        break;
      if (!le::fits(end, pos, 5))
        return false;
      const std::uint32_t attributeName = le::u32(chunk_.data() + pos + 1);
      const auto after = skipInlineName(attributeName, pos + 5, end);
      const auto known = nameAt(attributeName);
      if (!after || !known)
        return false;
      pos = *after;
      BinXmlOp op;
      op.kind = BinXmlOp::Attribute;
      op.name = *known;
      ops.push_back(op);
      // An attribute's value is every value item up to the next other token, so it may be empty or
      // come in several pieces.
      while (pos < end && isValueToken(chunk_[pos]))
        if (!valueItem(pos, end, substitutions, ops))
          return false;
      if ((attribute & moreFlag) == 0)
        break;
    }
  }

  if (pos >= end)
    return false;
  BinXmlOp close;
  close.kind = BinXmlOp::CloseStart;
  BinXmlOp finish;
  finish.kind = BinXmlOp::End;
  // An empty element still emits CloseStart then End, so replay sees the same shape as an element
  // with no content.
  if (chunk_[pos] == CloseEmptyElement) {
    ++pos;
    ops.push_back(close);
    ops.push_back(finish);
    return true;
  }
  if (chunk_[pos] != CloseStartElement)
    return false;
  ++pos;
  ops.push_back(close);
  for (;;) {
    if (pos >= end)
      return false;
    const std::uint8_t t = chunk_[pos];
    if (t == EndElement) {
      ++pos;
      ops.push_back(finish);
      return true;
    }
    if ((t & ~moreFlag) == OpenStartElement) {
      if (!element(pos, end, substitutions, depth + 1, ops))
        return false;
    } else if (isValueToken(t)) {
      if (!valueItem(pos, end, substitutions, ops))
        return false;
    } else if (t == PITarget) {
      // Processing-instruction targets are stepped over and emit nothing: a name reference plus
      // any in-place name.
      if (!le::fits(end, pos, 5))
        return false;
      const auto after = skipInlineName(le::u32(chunk_.data() + pos + 1), pos + 5, end);
      if (!after)
        return false;
      pos = *after;
    } else if (t == PIData) {
      if (!le::fits(end, pos, 3))
        return false;
      // The token, a 2-byte count and that many UTF-16 units: 6 characters take 15 bytes. This
      // data emits nothing.
      const std::uint64_t size = 3 + 2ull * le::u16(chunk_.data() + pos + 1);
      if (!le::fits(end, pos, size))
        return false;
      pos += static_cast<std::uint32_t>(size);
    } else {
      return false;
    }
  }
}

bool BinXmlCompiler::compile(std::uint32_t pos, std::uint32_t end, bool substitutions,
                             std::vector<BinXmlOp> &ops) const {
  // Ranges outside the chunk are rejected before any byte is read, so later checks against end
  // also keep reads inside the chunk.
  if (end > chunk_.size() || pos > end)
    return false;
  if (pos < end && chunk_[pos] == FragmentHeader) {
    if (!le::fits(end, pos, 4))
      return false;
    // The 4-byte fragment header is skipped without looking at its contents.
    pos += 4;
  }
  while (pos < end) {
    const std::uint8_t token = chunk_[pos];
    if (token == EndOfStream)
      return true;
    // Anything else at top level, text included, fails the compile.
    if ((token & ~moreFlag) != OpenStartElement)
      return false;
    if (!element(pos, end, substitutions, 0, ops))
      return false;
  }
  // Running to end without an end-of-stream token still counts as success.
  return true;
}

} // namespace quillmark
