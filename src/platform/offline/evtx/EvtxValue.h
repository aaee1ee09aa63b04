// One typed value of an EVTX event (a substitution value or a literal text): its type and bytes,
// and the text, number or time it stands for.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

class EvtxValue {
public:
  // The value types of EVTX binary XML; arrayFlag marks an array of the type in the low bits.
  enum Type : std::uint8_t {
    Null = 0x00,
    String = 0x01,
    AnsiString = 0x02,
    Int8 = 0x03,
    UInt8 = 0x04,
    Int16 = 0x05,
    UInt16 = 0x06,
    Int32 = 0x07,
    UInt32 = 0x08,
    Int64 = 0x09,
    UInt64 = 0x0A,
    Real32 = 0x0B,
    Real64 = 0x0C,
    Bool = 0x0D,
    Binary = 0x0E,
    Guid = 0x0F,
    SizeT = 0x10,
    FileTime = 0x11,
    SysTime = 0x12,
    Sid = 0x13,
    HexInt32 = 0x14,
    HexInt64 = 0x15,
    EvtHandle = 0x20,
    BinXml = 0x21,
    EvtXml = 0x23,
  };
  static constexpr std::uint8_t arrayFlag = 0x80;

  EvtxValue(std::uint8_t type, std::span<const std::uint8_t> bytes) : type_(type), bytes_(bytes) {}

  std::uint8_t type() const { return type_; }
  std::span<const std::uint8_t> bytes() const { return bytes_; }

  // Appends the text the system shows for the value: decimal integers, 0x-hex for the hex
  // types, true/false, {GUID} upper-case, S-1-... SIDs, times as 2017-07-12T17:16:05.499259900Z,
  // binary as upper-case hex; the items of an array separated by ", ".
  void appendText(std::u16string &out) const { appendItems(out, u", "); }

  // Appends the text of each item (a scalar is one item), items separated by separator.
  // Returns the number of items.
  std::size_t appendItems(std::u16string &out, std::u16string_view separator) const;

  // The value as an unsigned number: integer types, booleans, and texts holding a decimal or
  // 0x-hex number. Nothing for other types or malformed texts.
  std::optional<std::uint64_t> number() const;

  // The value as seconds since 1970 (rounded down): FILETIME, SYSTEMTIME, or a text in the
  // form 2017-07-12T17:16:05.4992599Z. Nothing otherwise.
  std::optional<std::int64_t> unixSeconds() const;

  // The value as bytes: binary values as they are, texts of hexadecimal digit pairs decoded.
  void appendBinary(std::vector<std::uint8_t> &out) const;

  // The value as a binary SID: SID values as they are, texts of the form S-1-5-18 encoded.
  // False when it is neither.
  bool sidBytes(std::vector<std::uint8_t> &out) const;

private:
  void appendScalar(std::u16string &out, std::uint8_t type, std::span<const std::uint8_t> b) const;

  std::uint8_t type_;
  std::span<const std::uint8_t> bytes_;
};

// Seconds since 1970 of a FILETIME (100 ns ticks since 1601), rounded down.
std::int64_t fileTimeToUnixSeconds(std::uint64_t fileTime);

} // namespace quillmark
