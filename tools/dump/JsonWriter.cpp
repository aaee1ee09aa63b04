// JSON text for the dump tool.
#include "JsonWriter.h"

#include <charconv>

namespace quillmark {

void appendJsonString(std::string &out, const std::u16string &text) {
  // Written through a small buffer appended in pieces, not one character at a time.
  char buffer[512];
  std::size_t used = 0;
  auto flushIfNear = [&] {
    if (used > sizeof buffer - 16) {
      out.append(buffer, used);
      used = 0;
    }
  };
  auto escape = [&](unsigned unit) {
    static constexpr char hex[] = "0123456789abcdef";
    buffer[used++] = '\\';
    buffer[used++] = 'u';
    for (int shift = 12; shift >= 0; shift -= 4)
      buffer[used++] = hex[(unit >> shift) & 0xF];
  };
  buffer[used++] = '"';
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    flushIfNear();
    const char16_t c = text[i];
    if (c >= 0x20 && c < 0x7F) {
      if (c == u'"' || c == u'\\')
        buffer[used++] = '\\';
      buffer[used++] = static_cast<char>(c);
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      escape(c);
    } else if (c < 0x800) {
      buffer[used++] = static_cast<char>(0xC0 | (c >> 6));
      buffer[used++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 &&
               text[i + 1] <= 0xDFFF) {
      const std::uint32_t cp = 0x10000 + ((c - 0xD800u) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
      buffer[used++] = static_cast<char>(0xF0 | (cp >> 18));
      buffer[used++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      buffer[used++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      buffer[used++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      escape(c);
    } else {
      buffer[used++] = static_cast<char>(0xE0 | (c >> 12));
      buffer[used++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      buffer[used++] = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  buffer[used++] = '"';
  out.append(buffer, used);
}

void appendJsonNumber(std::string &out, double value) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, r.ptr);
}

void appendJsonNumber(std::string &out, std::uint64_t value) {
  char buffer[24];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, r.ptr);
}

void appendRecordJson(std::string &out, const TLogRecord &r) {
  out += "{\"EventType\":";
  appendJsonNumber(out, static_cast<std::uint64_t>(r.EventType));
  out += ",\"DateTime\":";
  appendJsonNumber(out, r.DateTime);
  out += ",\"Source\":";
  appendJsonString(out, r.Source);
  out += ",\"Category\":";
  appendJsonString(out, r.Category);
  out += ",\"EventID\":";
  appendJsonNumber(out, static_cast<std::uint64_t>(r.EventID));
  out += ",\"Username\":";
  appendJsonString(out, r.Username);
  out += ",\"Domain\":";
  appendJsonString(out, r.Domain);
  out += ",\"Computer\":";
  appendJsonString(out, r.Computer);
  out += ",\"Description\":";
  appendJsonString(out, r.Description);
  out += ",\"BinaryData\":";
  appendJsonString(out, r.BinaryData);
  out += ",\"CharData\":";
  appendJsonString(out, r.CharData);
  out += "}\n";
}

} // namespace quillmark
