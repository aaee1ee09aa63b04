// Compiles EVTX binary XML (a template definition or a plain fragment inside one chunk) into a
// flat list of operations that can be replayed with each event's substitution values.
#pragma once

#include "platform/offline/evtx/EvtxEventMapper.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillmark {

// One step of a compiled document. Text refers to UTF-16 text in the chunk; Char carries one
// character (from a character or entity reference); Subst takes substitution value index.
struct BinXmlOp {
  enum Kind : std::uint8_t { Start, Attribute, CloseStart, End, Text, Char, Subst };
  Kind kind = Start;
  EvtxName name = EvtxName::Other;
  bool optional = false;
  std::uint8_t character[2] = {};
  std::uint16_t index = 0;
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
};

class BinXmlCompiler {
public:
  // The binary XML token values.
  enum Token : std::uint8_t {
    EndOfStream = 0x00,
    OpenStartElement = 0x01,
    CloseStartElement = 0x02,
    CloseEmptyElement = 0x03,
    EndElement = 0x04,
    Value = 0x05,
    AttributeToken = 0x06,
    CDataSection = 0x07,
    CharReference = 0x08,
    EntityReference = 0x09,
    PITarget = 0x0A,
    PIData = 0x0B,
    TemplateInstance = 0x0C,
    NormalSubstitution = 0x0D,
    OptionalSubstitution = 0x0E,
    FragmentHeader = 0x0F,
  };
  // Set on a token when more of its kind follow (attributes, values) or the element has
  // attributes.
  static constexpr std::uint8_t moreFlag = 0x40;
  static constexpr std::size_t maxDepth = 64;

  explicit BinXmlCompiler(std::span<const std::uint8_t> chunk) : chunk_(chunk) {}

  // Compiles the elements from pos up to the end-of-stream token or end (chunk offsets),
  // after an optional fragment header, appending to ops. Substitution tokens are allowed only
  // when substitutions is set (template bodies). False when the bytes are malformed or run
  // past end.
  bool compile(std::uint32_t pos, std::uint32_t end, bool substitutions,
               std::vector<BinXmlOp> &ops) const;

  // Skips the name structure at pos when the reference at namePos points to it (a name
  // defined in place); returns the position after it, or nothing when it does not fit before
  // end.
  std::optional<std::uint32_t> skipInlineName(std::uint32_t nameOffset, std::uint32_t pos,
                                              std::uint32_t end) const;

  // The mapping name of the name structure at a chunk offset; nothing when it lies outside.
  std::optional<EvtxName> nameAt(std::uint32_t offset) const;

  // From now on, appends to reads the chunk offset of every name structure a compile reads.
  void recordNameReads(std::vector<std::uint32_t> *reads) { nameReads_ = reads; }

private:
  bool element(std::uint32_t &pos, std::uint32_t end, bool substitutions, std::size_t depth,
               std::vector<BinXmlOp> &ops) const;
  // One value item (text, substitution, reference, CDATA) at pos; false when malformed.
  bool valueItem(std::uint32_t &pos, std::uint32_t end, bool substitutions,
                 std::vector<BinXmlOp> &ops) const;
  static bool isValueToken(std::uint8_t token);

  std::span<const std::uint8_t> chunk_;
  std::vector<std::uint32_t> *nameReads_ = nullptr;
};

} // namespace quillmark
