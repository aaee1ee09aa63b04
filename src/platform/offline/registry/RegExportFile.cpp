/*
 * Reads a registry export (.reg) for one hive into flat arrays that serve as a RegistrySource.
 * parse() picks the text encoding from the first bytes, checks the header, then feeds each logical
 * line to readLine(). readLine() creates keys through child() and values through setValue(), which
 * find existing entries through hash indexes keyed by owner and upper-case name. finish() must run
 * once after the last line: it drops the indexes and deleted entries and sorts children and
 * values, so lookups become binary searches over contiguous ranges. The bytes come a piece at a
 * time through a ByteWindow.
 */
#include "platform/offline/registry/RegExportFile.h"

#include "platform/AsciiCase.h"
#include "platform/ErrorCodes.h"
#include "platform/Registry.h"
#include "platform/offline/files/ByteWindow.h"
#include "platform/offline/files/TextEncoding.h"

#include <algorithm>

namespace quillmark {

namespace {

// The version 5 header marks a Unicode export; REGEDIT4 is the older format, whose hex string data
// is in the ANSI code page.
constexpr std::u16string_view kHeader5 = u"Windows Registry Editor Version 5.00";
constexpr std::u16string_view kHeader4 = u"REGEDIT4";

bool isSpace(char16_t c) {
  return c == u' ' || c == u'\t';
}

std::u16string_view trimSpaces(std::u16string_view s) {
  // A leading U+FEFF is dropped along with spaces and tabs, but only at the front.
  while (!s.empty() && (isSpace(s.front()) || s.front() == 0xFEFF)) {
    s.remove_prefix(1);
  }
  while (!s.empty() && isSpace(s.back())) {
    s.remove_suffix(1);
  }
  return s;
}

bool startsWithIgnoreCase(std::u16string_view s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && equalsIgnoreCase(s.substr(0, prefix.size()), prefix);
}

enum class Encoding { utf16Le, utf16Be, utf8, ansi };

// The code units of the text, taken from the window a piece at a time: two bytes a unit in UTF-16
// (a unit may straddle two pieces; an odd last byte is dropped), one byte in UTF-8 or the code
// page. Only the piece being read is held.
class UnitReader {
public:
  // A pieceBytes of 0 is taken as 1. In UTF-16 the end is rounded down to a whole unit: 11 bytes
  // read from start 2 end at 10, dropping the odd byte.
  UnitReader(ByteWindow &bytes, std::uint64_t start, Encoding encoding, std::size_t pieceBytes)
      : bytes_(bytes), wide_(encoding == Encoding::utf16Le || encoding == Encoding::utf16Be),
        bigEndian_(encoding == Encoding::utf16Be),
        pieceBytes_(std::max<std::size_t>(pieceBytes, 1)), next_(std::min(start, bytes.size())),
        end_(bytes.size()) {
    if (wide_) {
      end_ = next_ + (end_ - next_) / 2 * 2;
    }
  }

  // False at the end of the text, or when the bytes cannot be read there (failed() tells).
  bool next(char16_t &unit) {
    // A peeked unit is handed out before anything new is read.
    if (peeked_) {
      peeked_ = false;
      unit = peek_;
      return true;
    }
    std::uint8_t first = 0;
    if (!byte(first)) {
      return false;
    }
    if (!wide_) {
      unit = first;
      return true;
    }
    std::uint8_t second = 0;
    if (!byte(second)) {
      return false;
    }
    // Little-endian bytes 41 00 give U+0041, as do big-endian 00 41.
    unit = bigEndian_ ? static_cast<char16_t>(first << 8 | second)
                      : static_cast<char16_t>(second << 8 | first);
    return true;
  }

  // The unit next() gives next, left to be read.
  bool peek(char16_t &unit) {
    if (!peeked_) {
      // peek stores the unit and whether one was there, so a false peek at the end stays false on
      // next().
      peeked_ = next(peek_);
    }
    unit = peek_;
    return peeked_;
  }

  bool failed() const { return failed_; }

private:
  bool byte(std::uint8_t &b) {
    if (at_ == length_) {
      // Once a read fails, or the end is reached, no further piece is requested.
      if (failed_ || next_ >= end_) {
        return false;
      }
      length_ = static_cast<std::size_t>(std::min<std::uint64_t>(pieceBytes_, end_ - next_));
      piece_ = bytes_.bytesAt(next_, length_);
      // A null piece from the window marks the reader failed, and next() then keeps returning
      // false.
      if (piece_ == nullptr) {
        failed_ = true;
        length_ = 0;
        return false;
      }
      next_ += length_;
      at_ = 0;
    }
    b = piece_[at_++];
    return true;
  }

  ByteWindow &bytes_;
  bool wide_;
  bool bigEndian_;
  std::size_t pieceBytes_;
  // The piece being read, and where the one after it starts.
  const std::uint8_t *piece_ = nullptr;
  std::size_t length_ = 0;
  std::size_t at_ = 0;
  std::uint64_t next_;
  std::uint64_t end_;
  bool peeked_ = false;
  char16_t peek_ = 0;
  bool failed_ = false;
};

// Whether the bytes from start on are UTF-8 throughout: each sequence a lead byte and as many
// continuation bytes as it announces (a sequence may straddle two pieces). nullopt when they
// cannot be read.
std::optional<bool> validUtf8(ByteWindow &bytes, std::uint64_t start, std::size_t pieceBytes) {
  UnitReader units(bytes, start, Encoding::utf8, pieceBytes);
  // pending counts the continuation bytes still owed by the last lead byte.
  int pending = 0;
  bool valid = true;
  // For example, in E2 82 AC the byte E2 matches 1110xxxx, so pending is 2, and 82 and AC each
  // match 10xxxxxx. A byte from 80 to BF with nothing pending, or any byte from F8 up, makes the
  // text invalid.
  for (char16_t b = 0; valid && units.next(b);) {
    if (pending > 0) {
      valid = (b & 0xC0) == 0x80;
      --pending;
    } else if (b >= 0x80) {
      if ((b & 0xE0) == 0xC0) {
        pending = 1;
      } else if ((b & 0xF0) == 0xE0) {
        pending = 2;
      } else if ((b & 0xF8) == 0xF0) {
        pending = 3;
      } else {
        valid = false;
      }
    }
  }
  // A read failure is reported as nullopt, kept apart from bytes that merely are not UTF-8.
  if (units.failed()) {
    return std::nullopt;
  }
  // A sequence cut off at the end leaves pending above 0 and counts as invalid.
  return valid && pending == 0;
}

// The lines of the text one at a time (CR, LF or CR LF end a line; the text after the last line
// end is one more line), so that neither the file nor its decoded text is ever held whole. A line
// end is one code unit in UTF-16 and one byte in UTF-8 or the code page, never part of a longer
// sequence, so decoding line by line gives the text that decoding the whole file gives.
class LineReader {
public:
  LineReader(ByteWindow &bytes, std::uint64_t start, Encoding encoding, std::size_t pieceBytes)
      : units_(bytes, start, encoding, pieceBytes), encoding_(encoding),
        wide_(encoding == Encoding::utf16Le || encoding == Encoding::utf16Be) {}

  // more() turns false only once a read finds no unit, so a text ending in a line end still yields
  // one empty last line.
  bool more() const { return !done_; }
  bool failed() const { return units_.failed(); }

  // The next line, decoded into line_; the view stays valid until the next call.
  std::u16string_view next() {
    line_.clear();
    raw_.clear();
    char16_t unit = 0;
    while (true) {
      if (!units_.next(unit)) {
        done_ = true;
        break;
      }
      // CR LF is one line end, the LF seen through peek being consumed; a lone CR ends the line
      // too.
      if (unit == u'\r') {
        if (units_.peek(unit) && unit == u'\n') {
          units_.next(unit);
        }
        break;
      }
      if (unit == u'\n') {
        break;
      }
      // UTF-16 units go straight into the line; narrow bytes are collected and decoded once the
      // line is whole.
      if (wide_) {
        line_.push_back(unit);
      } else {
        raw_.push_back(static_cast<char>(unit));
      }
    }
    if (encoding_ == Encoding::utf8) {
      line_ = utf8ToUtf16(raw_);
    } else if (encoding_ == Encoding::ansi) {
      line_ = cp1252ToUtf16(
          std::span(reinterpret_cast<const std::uint8_t *>(raw_.data()), raw_.size()));
    }
    return line_;
  }

private:
  UnitReader units_;
  Encoding encoding_;
  bool wide_;
  bool done_ = false;
  std::string raw_;
  std::u16string line_;
};

// A quoted text starting at s[0] == '"', with \\ and \" escapes; the position after the closing
// quote goes to end. nullopt when the quote is not closed.
std::optional<std::u16string> readQuoted(std::u16string_view s, std::size_t &end) {
  std::u16string out;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c == u'\\' && i + 1 < s.size() && (s[i + 1] == u'\\' || s[i + 1] == u'"')) {
      out.push_back(s[i + 1]);
      ++i;
    } else if (c == u'"') {
      // end counts within s; text after the closing quote is left to the caller.
      end = i + 1;
      return out;
    } else {
      out.push_back(c);
    }
  }
  return std::nullopt;
}

// Reads comma-separated bytes of one or two hex digits, with spaces allowed around them: " 41,
// 0,ff" gives 41 00 FF. An empty or all-space text gives no bytes rather than nullopt.
std::optional<std::vector<std::uint8_t>> readHexBytes(std::u16string_view s) {
  std::vector<std::uint8_t> bytes;
  std::size_t i = 0;
  while (true) {
    while (i < s.size() && isSpace(s[i])) {
      ++i;
    }
    if (i >= s.size()) {
      break;
    }
    int value = 0;
    int digits = 0;
    // At most two digits are taken, so "123" reads 12 and then fails on the 3, which is neither a
    // comma nor a space.
    while (i < s.size() && ascii::hexDigit(s[i]) >= 0 && digits < 2) {
      value = value * 16 + ascii::hexDigit(s[i]);
      ++digits;
      ++i;
    }
    if (digits == 0) {
      return std::nullopt;
    }
    bytes.push_back(static_cast<std::uint8_t>(value));
    while (i < s.size() && isSpace(s[i])) {
      ++i;
    }
    if (i >= s.size()) {
      break;
    }
    if (s[i] != u',') {
      return std::nullopt;
    }
    ++i;
  }
  return bytes;
}

// UTF-16LE bytes of the text: "AB" with withNul gives 41 00 42 00 00 00.
std::vector<std::uint8_t> toBytes(std::u16string_view text, bool withNul) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() * 2 + 2);
  for (const char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  if (withNul) {
    bytes.push_back(0);
    bytes.push_back(0);
  }
  return bytes;
}

// FNV-1a over the owner and the upper-case name.
std::uint32_t nameHash(std::uint32_t owner, std::u16string_view upper) {
  // 32-bit FNV-1a, except that the owner and each 16-bit unit are mixed in as whole values rather
  // than byte by byte; the owner goes first, so the same name under two parents usually hashes
  // apart.
  std::uint32_t hash = 2166136261u;
  const auto mix = [&](std::uint32_t unit) {
    hash ^= unit;
    hash *= 16777619u;
  };
  mix(owner);
  for (const char16_t c : upper)
    mix(c);
  return hash;
}

} // namespace

void RegExportFile::NameIndex::insert(std::uint32_t hash, std::uint32_t index) {
  // Open addressing with linear probing, kept at most half full: the table starts at 16 slots and
  // doubles, so the 9th entry grows it from 16 to 32. Sizes stay powers of two for the mask.
  if ((count_ + 1) * 2 > slots_.size()) {
    std::vector<Slot> old(std::max<std::size_t>(16, slots_.size() * 2));
    old.swap(slots_);
    count_ = 0;
    // Reinsertion cannot grow the table again, since the entries fill at most a quarter of the
    // doubled table.
    for (const Slot &slot : old) {
      if (slot.entry != 0) {
        insert(slot.hash, slot.entry - 1);
      }
    }
  }
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].entry != 0)
    i = (i + 1) & mask;
  // entry holds index + 1 so that 0 can mark an empty slot; callers subtract 1 from what find
  // returns.
  slots_[i] = {index + 1, hash};
  ++count_;
}

// Key 0 is the root, named after the hive (such as SYSTEM); every key path in the file must start
// at it.
RegExportFile::RegExportFile(std::u16string_view hive) {
  Key root;
  root.nameAt = appendName(hive);
  root.nameLength = static_cast<std::uint32_t>(hive.size());
  keys_.push_back(root);
}

// names_ is one pool of text; entries keep an offset and a length into it rather than a string
// each.
std::uint32_t RegExportFile::appendName(std::u16string_view text) {
  const auto at = static_cast<std::uint32_t>(names_.size());
  names_ += text;
  return at;
}

// The upper-case name sits right after the name, as child() appends them.
std::u16string_view RegExportFile::keyUpperName(std::uint32_t key) const {
  return std::u16string_view(names_).substr(keys_[key].nameAt + keys_[key].nameLength,
                                            keys_[key].nameLength);
}

// A value keeps only its upper-case name.
std::u16string_view RegExportFile::valueUpperName(const Value &value) const {
  return std::u16string_view(names_).substr(value.nameAt, value.nameLength);
}

std::unique_ptr<RegExportFile> RegExportFile::parse(std::span<const std::uint8_t> bytes,
                                                    std::uint32_t &error, std::u16string_view hive,
                                                    std::size_t pieceBytes) {
  // A span is wrapped in a window so that both overloads share one parser.
  ByteWindow window(bytes);
  return parse(window, error, hive, pieceBytes);
}

std::unique_ptr<RegExportFile> RegExportFile::parse(ByteWindow &bytes, std::uint32_t &error,
                                                    std::u16string_view hive,
                                                    std::size_t pieceBytes) {
  // Any null result keeps this error unless the bytes could not be read, which gives
  // kErrorGenFailure instead.
  error = kErrorRegistryCorrupt;
  if (bytes.size() > maxBytes) {
    return nullptr;
  }
  // UTF-16 with either mark, or without one when the first character shows it (every export
  // starts with an ASCII letter, so one of its two bytes is 0); else UTF-8 or the ANSI code page.
  std::uint8_t head[3] = {};
  const auto headBytes = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), 3));
  if (!bytes.copy(0, std::span(head, headBytes))) {
    error = kErrorGenFailure;
    return nullptr;
  }
  std::uint64_t start = 0;
  Encoding encoding = Encoding::ansi;
  // UTF-16 marks are skipped. Without a mark, a zero in one of the first two bytes tells the byte
  // order: "RE" stored as 52 00 is little-endian.
  if (headBytes >= 2 && head[0] == 0xFF && head[1] == 0xFE) {
    start = 2;
    encoding = Encoding::utf16Le;
  } else if (headBytes >= 2 && head[0] == 0xFE && head[1] == 0xFF) {
    start = 2;
    encoding = Encoding::utf16Be;
  } else if (headBytes >= 2 && head[0] != 0 && head[1] == 0) {
    encoding = Encoding::utf16Le;
  } else if (headBytes >= 2 && head[0] == 0 && head[1] != 0) {
    encoding = Encoding::utf16Be;
  } else {
    // A UTF-8 mark is skipped, and the whole remaining file is then checked; a single invalid
    // sequence anywhere makes every line decode as code page 1252.
    if (headBytes == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
      start = 3;
    }
    const std::optional<bool> utf8 = validUtf8(bytes, start, pieceBytes);
    if (!utf8) {
      error = kErrorGenFailure;
      return nullptr;
    }
    encoding = *utf8 ? Encoding::utf8 : Encoding::ansi;
  }
  LineReader lines(bytes, start, encoding, pieceBytes);
  std::u16string header;
  // Blank lines before the header are skipped; a file of only blank lines fails as corrupt.
  while (lines.more() && header.empty())
    header = trimSpaces(lines.next());
  if (lines.failed()) {
    error = kErrorGenFailure;
    return nullptr;
  }
  if (header.empty()) {
    return nullptr;
  }
  bool unicodeFile = false;
  if (header == kHeader5) {
    unicodeFile = true;
  } else if (header != kHeader4) {
    return nullptr;
  }
  // The constructor is private, so files come only from parse.
  std::unique_ptr<RegExportFile> file(new RegExportFile(hive));
  std::u16string logical;
  while (lines.more()) {
    logical = trimSpaces(lines.next());
    // Hexadecimal data goes on over following lines after a closing backslash.
    if (!logical.empty() && logical.front() != u'[') {
      while (!logical.empty() && logical.back() == u'\\' && lines.more()) {
        logical.pop_back();
        logical += trimSpaces(lines.next());
      }
    }
    // readLine skips what it cannot parse, so a bad line costs only itself.
    file->readLine(logical, unicodeFile);
  }
  // A read failure anywhere fails the whole file, not just the rest of it.
  if (lines.failed()) {
    error = kErrorGenFailure;
    return nullptr;
  }
  // Nothing may be looked up before finish sorts the arrays.
  file->finish();
  error = kErrorSuccess;
  return file;
}

std::uint32_t RegExportFile::child(std::uint32_t parent, std::u16string_view name, bool create) {
  // Names match ignoring case, through their upper-case form.
  const std::u16string upper = upperText(name);
  const std::uint32_t hash = nameHash(parent, upper);
  std::uint32_t *slot = childIndex_.find(
      hash, [&](std::uint32_t k) { return keys_[k].parent == parent && keyUpperName(k) == upper; });
  // A deleted match counts as absent, so it is not found and can be made again.
  if (slot != nullptr && !keys_[*slot - 1].deleted) {
    return *slot - 1;
  }
  if (!create) {
    // UINT32_MAX means there is no such key and create was false.
    return UINT32_MAX;
  }
  Key key;
  key.nameAt = appendName(name);
  key.nameLength = static_cast<std::uint32_t>(name.size());
  // The upper-case text is stored right after the name, where keyUpperName reads it.
  appendName(upper);
  key.parent = parent;
  const auto index = static_cast<std::uint32_t>(keys_.size());
  // A deleted key stays in keys_ and is left out later by finish.
  keys_.push_back(key);
  // A key made again after its deletion takes the old one's place in the index.
  if (slot != nullptr) {
    *slot = index + 1;
  } else {
    childIndex_.insert(hash, index);
  }
  return index;
}

void RegExportFile::readLine(std::u16string_view line, bool unicodeFile) {
  // Blank lines and lines starting with ; are comments.
  if (line.empty() || line.front() == u';') {
    return;
  }
  if (line.front() == u'[') {
    // Any key line ends the previous key, so the values after a key line that is rejected below
    // are dropped.
    current_.reset();
    // The last ] closes the path, so a key name may contain ].
    const std::size_t close = line.rfind(u']');
    if (close == std::u16string_view::npos) {
      return;
    }
    std::u16string_view path = line.substr(1, close - 1);
    // [-path] deletes the key instead of opening it.
    const bool remove = !path.empty() && path.front() == u'-';
    if (remove) {
      path.remove_prefix(1);
    }
    std::vector<std::u16string> parts;
    std::u16string part;
    // Unlike splitKeyPath, empty parts are kept here, and an empty part past the hive name rejects
    // the line.
    for (const char16_t c : path) {
      if (c == u'\\') {
        parts.push_back(part);
        part.clear();
      } else {
        part.push_back(c);
      }
    }
    parts.push_back(part);
    // Only keys under HKEY_LOCAL_MACHINE or HKLM and this file's hive are taken. For the SYSTEM
    // hive, [HKLM\SYSTEM\Select] opens the key Select, while [HKLM\SOFTWARE\...] and other roots
    // are ignored.
    if (parts.size() < 2 ||
        !(equalsIgnoreCase(parts[0], u"HKEY_LOCAL_MACHINE") ||
          equalsIgnoreCase(parts[0], u"HKLM")) ||
        !equalsIgnoreCase(parts[1], names_.substr(keys_[0].nameAt, keys_[0].nameLength))) {
      return;
    }
    std::uint32_t key = 0;
    for (std::size_t i = 2; i < parts.size(); ++i) {
      if (parts[i].empty() || parts[i].size() > 255) {
        return;
      }
      // When deleting, nothing is created; a missing part means there is nothing to delete.
      key = child(key, parts[i], !remove);
      if (key == UINT32_MAX) {
        return;
      }
    }
    if (remove) {
      // The root itself is never marked deleted.
      if (key != 0) {
        keys_[key].deleted = true;
      }
      return;
    }
    current_ = key;
    return;
  }
  if (!current_) {
    return;
  }
  const std::u16string_view s = line;
  std::u16string name;
  std::size_t pos = 0;
  // @ names the default value, whose name is empty.
  if (s.front() == u'@') {
    pos = 1;
  } else if (s.front() == u'"') {
    auto quoted = readQuoted(s, pos);
    if (!quoted) {
      return;
    }
    name = std::move(*quoted);
  } else {
    return;
  }
  while (pos < s.size() && isSpace(s[pos])) {
    ++pos;
  }
  if (pos >= s.size() || s[pos] != u'=') {
    return;
  }
  std::u16string_view data = trimSpaces(s.substr(pos + 1));
  // A line of the form "name"=- deletes the value.
  if (data == u"-") {
    setValue(*current_, name, nullptr);
    return;
  }
  RegistryValue value;
  if (!data.empty() && data.front() == u'"') {
    std::size_t end = 0;
    auto text = readQuoted(data, end);
    if (!text) {
      return;
    }
    // A quoted string becomes a string value, stored as UTF-16LE with a trailing NUL.
    value.type = kRegSz;
    value.data = toBytes(*text, true);
  } else if (startsWithIgnoreCase(data, u"dword:")) {
    const std::u16string_view digits = trimSpaces(data.substr(6));
    // One to eight hex digits, stored little-endian: dword:00000010 gives 10 00 00 00.
    if (digits.empty() || digits.size() > 8) {
      return;
    }
    std::uint32_t number = 0;
    for (const char16_t c : digits) {
      if (ascii::hexDigit(c) < 0) {
        return;
      }
      number = number * 16 + static_cast<std::uint32_t>(ascii::hexDigit(c));
    }
    value.type = kRegDword;
    value.data = {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                  static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)};
  } else if (startsWithIgnoreCase(data, u"hex")) {
    std::u16string_view rest = data.substr(3);
    // A plain hex: line is binary; hex(N): gives type N, written as one to eight hex digits, so
    // hex(7): gives type 7.
    value.type = kRegBinary;
    if (!rest.empty() && rest.front() == u'(') {
      const std::size_t close = rest.find(u')');
      // close counts from the (, so a close of 1 means empty parentheses and a close above 9 means
      // more than eight digits.
      if (close == std::u16string_view::npos || close == 1 || close > 9) {
        return;
      }
      std::uint32_t type = 0;
      for (const char16_t c : rest.substr(1, close - 1)) {
        if (ascii::hexDigit(c) < 0) {
          return;
        }
        type = type * 16 + static_cast<std::uint32_t>(ascii::hexDigit(c));
      }
      value.type = type;
      rest = rest.substr(close + 1);
    }
    if (rest.empty() || rest.front() != u':') {
      return;
    }
    auto bytes = readHexBytes(rest.substr(1));
    if (!bytes) {
      return;
    }
    value.data = std::move(*bytes);
    // The older format holds string types in the ANSI code page; the registry keeps UTF-16.
    if (!unicodeFile &&
        (value.type == kRegSz || value.type == kRegExpandSz || value.type == kRegMultiSz)) {
      // The bytes are decoded as code page 1252 and written back as UTF-16LE, with no NUL added.
      value.data = toBytes(cp1252ToUtf16(value.data), false);
    }
  } else {
    return;
  }
  // Malformed data anywhere in the line leaves the value as it was.
  setValue(*current_, name, &value);
}

void RegExportFile::setValue(std::uint32_t key, std::u16string_view name,
                             const RegistryValue *value) {
  const std::u16string upper = upperText(name);
  const std::uint32_t hash = nameHash(key, upper);
  std::uint32_t *slot = valueIndex_.find(hash, [&](std::uint32_t v) {
    return values_[v].key == key && valueUpperName(values_[v]) == upper;
  });
  if (slot == nullptr) {
    // Deleting a value never seen before does nothing.
    if (value == nullptr) {
      return;
    }
    Value entry;
    entry.key = key;
    entry.nameLength = static_cast<std::uint32_t>(upper.size());
    const auto index = static_cast<std::uint32_t>(values_.size());
    // Values of one name in many keys share the name's text.
    const std::uint32_t nameOnlyHash = nameHash(UINT32_MAX, upper);
    if (const std::uint32_t *same = valueNameIndex_.find(
            nameOnlyHash, [&](std::uint32_t v) { return valueUpperName(values_[v]) == upper; })) {
      entry.nameAt = values_[*same - 1].nameAt;
    } else {
      entry.nameAt = appendName(upper);
      valueNameIndex_.insert(nameOnlyHash, index);
    }
    values_.push_back(entry);
    valueIndex_.insert(hash, index);
    // The slot is found again after insertion, since growing the table moves the entries.
    slot = valueIndex_.find(hash, [&](std::uint32_t v) { return v == index; });
  }
  Value &entry = values_[*slot - 1];
  // A deleted value keeps its entry, with present false, until finish removes it; setting it again
  // reuses that entry.
  entry.present = value != nullptr;
  if (value == nullptr) {
    return;
  }
  entry.type = value->type;
  // Data set again replaces the old in place when it fits; otherwise it goes at the end.
  if (value->data.size() > entry.dataLength) {
    entry.dataAt = static_cast<std::uint32_t>(data_.size());
    data_.insert(data_.end(), value->data.begin(), value->data.end());
  } else {
    std::copy(value->data.begin(), value->data.end(),
              data_.begin() + static_cast<std::ptrdiff_t>(entry.dataAt));
  }
  entry.dataLength = static_cast<std::uint32_t>(value->data.size());
}

void RegExportFile::finish() {
  // The hash indexes are no longer needed once every line has been read.
  childIndex_.release();
  valueIndex_.release();
  valueNameIndex_.release();
  // Children in one array, grouped by parent and sorted by upper-case name within it: the
  // order the registry enumerates them. Two live children never share a name.
  for (std::uint32_t k = 1; k < keys_.size(); ++k) {
    // Key 0, the root, is no key's child, and deleted keys are left out.
    if (!keys_[k].deleted) {
      children_.push_back(k);
    }
  }
  std::sort(children_.begin(), children_.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (keys_[a].parent != keys_[b].parent) {
      return keys_[a].parent < keys_[b].parent;
    }
    return keyUpperName(a) < keyUpperName(b);
  });
  for (std::uint32_t i = 0; i < children_.size(); ++i) {
    Key &parent = keys_[keys_[children_[i]].parent];
    // Sorting keeps each parent's children together, so the parent's range starts at the first
    // child met.
    if (parent.childCount++ == 0) {
      parent.firstChild = i;
    }
  }
  // Values likewise, grouped by key and sorted by upper-case name for a binary search.
  std::erase_if(values_, [](const Value &v) { return !v.present; });
  std::sort(values_.begin(), values_.end(), [&](const Value &a, const Value &b) {
    if (a.key != b.key) {
      return a.key < b.key;
    }
    return valueUpperName(a) < valueUpperName(b);
  });
  // A key with no values keeps valueCount 0, so its range is empty whatever firstValue holds.
  for (std::uint32_t i = 0; i < values_.size(); ++i) {
    Key &key = keys_[values_[i].key];
    if (key.valueCount++ == 0) {
      key.firstValue = i;
    }
  }
}

std::vector<RegistrySource::Node> RegExportFile::subkeys(Node key) const {
  std::vector<Node> result;
  if (key < keys_.size()) {
    const Key &k = keys_[key];
    const auto first = children_.begin() + static_cast<std::ptrdiff_t>(k.firstChild);
    // The children come in upper-case name order, the order the registry enumerates them in.
    result.assign(first, first + static_cast<std::ptrdiff_t>(k.childCount));
  }
  return result;
}

std::optional<std::size_t> RegExportFile::subkeyCount(Node key) const {
  // Always gives a count, so OfflineRegistry uses this source's own findSubkey and subkeyAt
  // instead of its cache; a node out of range counts 0.
  return key < keys_.size() ? keys_[key].childCount : 0;
}

RegistrySource::Node RegExportFile::subkeyAt(Node key, std::size_t index) const {
  // An index out of range gives node 0, the root.
  if (key >= keys_.size() || index >= keys_[key].childCount) {
    return 0;
  }
  return children_[keys_[key].firstChild + index];
}

std::optional<RegistrySource::Node> RegExportFile::findSubkey(Node key,
                                                              std::u16string_view name) const {
  if (key >= keys_.size()) {
    return std::nullopt;
  }
  const std::u16string upper = upperText(name);
  const auto first = children_.begin() + static_cast<std::ptrdiff_t>(keys_[key].firstChild);
  const auto last = first + static_cast<std::ptrdiff_t>(keys_[key].childCount);
  // The binary search works because finish sorted each parent's children by upper-case name.
  const auto found =
      std::lower_bound(first, last, std::u16string_view(upper),
                       [&](std::uint32_t k, std::u16string_view n) { return keyUpperName(k) < n; });
  if (found == last || keyUpperName(*found) != upper) {
    return std::nullopt;
  }
  return *found;
}

std::u16string RegExportFile::keyName(Node key) const {
  if (key >= keys_.size()) {
    return {};
  }
  // Gives the name in the case it was first written in the file.
  return names_.substr(keys_[key].nameAt, keys_[key].nameLength);
}

std::optional<RegistryValue> RegExportFile::value(Node key, std::u16string_view name) const {
  if (key >= keys_.size()) {
    return std::nullopt;
  }
  const std::u16string upper = upperText(name);
  const auto first = values_.begin() + static_cast<std::ptrdiff_t>(keys_[key].firstValue);
  const auto last = first + static_cast<std::ptrdiff_t>(keys_[key].valueCount);
  const auto found = std::lower_bound(
      first, last, std::u16string_view(upper),
      [&](const Value &v, std::u16string_view n) { return valueUpperName(v) < n; });
  if (found == last || valueUpperName(*found) != upper) {
    return std::nullopt;
  }
  RegistryValue result;
  result.type = found->type;
  const auto data = data_.begin() + static_cast<std::ptrdiff_t>(found->dataAt);
  // The data is copied out of the shared pool.
  result.data.assign(data, data + static_cast<std::ptrdiff_t>(found->dataLength));
  return result;
}

} // namespace quillmark
