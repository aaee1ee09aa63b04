#include "platform/offline/registry/RegExportFile.h"

#include "platform/ErrorCodes.h"
#include "platform/Registry.h"
#include "platform/offline/files/TextEncoding.h"

#include <algorithm>
#include <unordered_map>

namespace quillmark {

namespace {

constexpr std::u16string_view kHeader5 = u"Windows Registry Editor Version 5.00";
constexpr std::u16string_view kHeader4 = u"REGEDIT4";

bool isSpace(char16_t c) {
  return c == u' ' || c == u'\t';
}

std::u16string_view trimSpaces(std::u16string_view s) {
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

bool validUtf8(std::span<const std::uint8_t> bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t b = bytes[i];
    std::size_t extra = 0;
    if (b >= 0x80) {
      if ((b & 0xE0) == 0xC0) {
        extra = 1;
      } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
      } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
      } else {
        return false;
      }
    }
    for (std::size_t k = 1; k <= extra; ++k) {
      if (i + k >= bytes.size() || (bytes[i + k] & 0xC0) != 0x80) {
        return false;
      }
    }
    i += extra + 1;
  }
  return true;
}

std::u16string utf16BeToText(std::span<const std::uint8_t> bytes) {
  std::u16string text;
  text.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(bytes[i] << 8 | bytes[i + 1]));
  return text;
}

// UTF-16 with either mark, or without one when the first character shows it (every export
// starts with an ASCII letter, so one of its two bytes is 0); else UTF-8 or the ANSI code page.
std::u16string decodeText(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    return utf16LeToText(bytes.subspan(2));
  }
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    return utf16BeToText(bytes.subspan(2));
  }
  if (bytes.size() >= 2 && bytes[0] != 0 && bytes[1] == 0) {
    return utf16LeToText(bytes);
  }
  if (bytes.size() >= 2 && bytes[0] == 0 && bytes[1] != 0) {
    return utf16BeToText(bytes);
  }
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    bytes = bytes.subspan(3);
  }
  if (validUtf8(bytes)) {
    return utf8ToUtf16(
        std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
  }
  return cp1252ToUtf16(bytes);
}

// The lines of a text one at a time, as views into it (CR, LF or CR LF end a line; the text
// after the last line end is one more line), so that no copy of the text is made.
class LineCursor {
public:
  explicit LineCursor(std::u16string_view text) : text_(text) {}
  bool more() const { return !done_; }
  std::u16string_view next() {
    const std::size_t start = pos_;
    std::size_t end = start;
    while (end < text_.size() && text_[end] != u'\r' && text_[end] != u'\n')
      ++end;
    if (end == text_.size()) {
      done_ = true;
      pos_ = end;
    } else {
      pos_ =
          end + (text_[end] == u'\r' && end + 1 < text_.size() && text_[end + 1] == u'\n' ? 2 : 1);
    }
    return text_.substr(start, end - start);
  }

private:
  std::u16string_view text_;
  std::size_t pos_ = 0;
  bool done_ = false;
};

int hexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') {
    return c - u'0';
  }
  if (c >= u'a' && c <= u'f') {
    return c - u'a' + 10;
  }
  if (c >= u'A' && c <= u'F') {
    return c - u'A' + 10;
  }
  return -1;
}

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
      end = i + 1;
      return out;
    } else {
      out.push_back(c);
    }
  }
  return std::nullopt;
}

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
    while (i < s.size() && hexDigit(s[i]) >= 0 && digits < 2) {
      value = value * 16 + hexDigit(s[i]);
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

} // namespace

RegExportFile::RegExportFile(std::u16string_view hive) {
  Key root;
  root.name = hive;
  root.upperName = upperText(root.name);
  keys_.push_back(std::move(root));
}

std::unique_ptr<RegExportFile> RegExportFile::parse(std::span<const std::uint8_t> bytes,
                                                    std::uint32_t &error,
                                                    std::u16string_view hive) {
  error = kErrorRegistryCorrupt;
  if (bytes.size() > maxBytes) {
    return nullptr;
  }
  const std::u16string text = decodeText(bytes);
  LineCursor lines(text);
  std::u16string_view header;
  while (lines.more() && header.empty())
    header = trimSpaces(lines.next());
  if (header.empty()) {
    return nullptr;
  }
  bool unicodeFile = false;
  if (header == kHeader5) {
    unicodeFile = true;
  } else if (header != kHeader4) {
    return nullptr;
  }
  std::unique_ptr<RegExportFile> file(new RegExportFile(hive));
  while (lines.more()) {
    std::u16string logical(trimSpaces(lines.next()));
    // Hexadecimal data goes on over following lines after a closing backslash.
    if (!logical.empty() && logical.front() != u'[') {
      while (!logical.empty() && logical.back() == u'\\' && lines.more()) {
        logical.pop_back();
        logical += trimSpaces(lines.next());
      }
    }
    file->readLine(logical, unicodeFile);
  }
  file->finish();
  error = kErrorSuccess;
  return file;
}

std::size_t RegExportFile::child(std::size_t parent, const std::u16string &name, bool create) {
  std::u16string upper = upperText(name);
  const auto found = keys_[parent].childByUpperName.find(upper);
  if (found != keys_[parent].childByUpperName.end() && !keys_[found->second].deleted) {
    return found->second;
  }
  if (!create) {
    return SIZE_MAX;
  }
  Key key;
  key.name = name;
  key.upperName = upper;
  keys_.push_back(std::move(key));
  const std::size_t index = keys_.size() - 1;
  keys_[parent].children.push_back(index);
  keys_[parent].childByUpperName[std::move(upper)] = index;
  return index;
}

void RegExportFile::readLine(const std::u16string &line, bool unicodeFile) {
  if (line.empty() || line.front() == u';') {
    return;
  }
  if (line.front() == u'[') {
    current_.reset();
    const std::size_t close = line.rfind(u']');
    if (close == std::u16string::npos) {
      return;
    }
    std::u16string_view path = std::u16string_view(line).substr(1, close - 1);
    const bool remove = !path.empty() && path.front() == u'-';
    if (remove) {
      path.remove_prefix(1);
    }
    std::vector<std::u16string> parts;
    std::u16string part;
    for (const char16_t c : path) {
      if (c == u'\\') {
        parts.push_back(part);
        part.clear();
      } else {
        part.push_back(c);
      }
    }
    parts.push_back(part);
    if (parts.size() < 2 ||
        !(equalsIgnoreCase(parts[0], u"HKEY_LOCAL_MACHINE") ||
          equalsIgnoreCase(parts[0], u"HKLM")) ||
        !equalsIgnoreCase(parts[1], keys_[0].name)) {
      return;
    }
    std::size_t key = 0;
    for (std::size_t i = 2; i < parts.size(); ++i) {
      if (parts[i].empty() || parts[i].size() > 255) {
        return;
      }
      key = child(key, parts[i], !remove);
      if (key == SIZE_MAX) {
        return;
      }
    }
    if (remove) {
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
  std::u16string_view s(line);
  std::u16string name;
  std::size_t pos = 0;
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
  if (data == u"-") {
    setValue(*current_, std::move(name), std::nullopt);
    return;
  }
  RegistryValue value;
  if (!data.empty() && data.front() == u'"') {
    std::size_t end = 0;
    auto text = readQuoted(data, end);
    if (!text) {
      return;
    }
    value.type = kRegSz;
    value.data = toBytes(*text, true);
  } else if (startsWithIgnoreCase(data, u"dword:")) {
    const std::u16string_view digits = trimSpaces(data.substr(6));
    if (digits.empty() || digits.size() > 8) {
      return;
    }
    std::uint32_t number = 0;
    for (const char16_t c : digits) {
      if (hexDigit(c) < 0) {
        return;
      }
      number = number * 16 + static_cast<std::uint32_t>(hexDigit(c));
    }
    value.type = kRegDword;
    value.data = {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                  static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)};
  } else if (startsWithIgnoreCase(data, u"hex")) {
    std::u16string_view rest = data.substr(3);
    value.type = kRegBinary;
    if (!rest.empty() && rest.front() == u'(') {
      const std::size_t close = rest.find(u')');
      if (close == std::u16string_view::npos || close == 1 || close > 9) {
        return;
      }
      std::uint32_t type = 0;
      for (const char16_t c : rest.substr(1, close - 1)) {
        if (hexDigit(c) < 0) {
          return;
        }
        type = type * 16 + static_cast<std::uint32_t>(hexDigit(c));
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
      value.data = toBytes(cp1252ToUtf16(value.data), false);
    }
  } else {
    return;
  }
  setValue(*current_, std::move(name), std::move(value));
}

void RegExportFile::setValue(std::size_t key, std::u16string name,
                             std::optional<RegistryValue> value) {
  auto &values = keys_[key].values;
  if (!value) {
    values.erase(upperText(name));
    return;
  }
  values.insert_or_assign(upperText(name), std::move(*value));
}

void RegExportFile::finish() {
  for (auto &key : keys_) {
    auto &children = key.children;
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [&](std::size_t c) { return keys_[c].deleted; }),
                   children.end());
    std::stable_sort(children.begin(), children.end(), [&](std::size_t a, std::size_t b) {
      return keys_[a].upperName < keys_[b].upperName;
    });
  }
}

std::vector<RegistrySource::Node> RegExportFile::subkeys(Node key) const {
  std::vector<Node> result;
  if (key < keys_.size()) {
    result.assign(keys_[key].children.begin(), keys_[key].children.end());
  }
  return result;
}

std::u16string RegExportFile::keyName(Node key) const {
  return key < keys_.size() ? keys_[key].name : std::u16string();
}

std::optional<RegistryValue> RegExportFile::value(Node key, std::u16string_view name) const {
  if (key >= keys_.size()) {
    return std::nullopt;
  }
  const auto &values = keys_[key].values;
  const auto found = values.find(upperText(name));
  if (found == values.end()) {
    return std::nullopt;
  }
  return found->second;
}

} // namespace quillmark
