/*
 * Checks the parser that turns registry export text into a tree of keys below SYSTEM. Input may be
 * UTF-16 in either byte order, UTF-8 or the ANSI code page, and the tree is read through rootKey,
 * subkeys, keyName, value and the subkey lookups. The helpers build input bytes (parseText,
 * utf16File, bigEndian), walk a name path case-blind (keyAt) and strip a string value's trailing
 * zeros (textOf). describe renders a whole parsed tree as text, so a file parsed in one go and in
 * small pieces can be compared. The tests cover value types, headers, sorted enumeration,
 * deletions and overwrites in file order, skipped lines, and failure on a short read.
 */
#include "platform/offline/registry/RegExportFile.h"
#include "TempFolder.h"
#include "platform/ErrorCodes.h"
#include "platform/Registry.h"
#include "platform/offline/files/ByteWindow.h"
#include "platform/offline/files/TextEncoding.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

namespace quillmark {
namespace {

// Views the string's bytes as raw input with no conversion, so UTF-16 or UTF-8 bytes built by the
// helpers reach the parser exactly as made; error receives the parser's code.
std::unique_ptr<RegExportFile> parseText(std::string_view text, std::uint32_t &error) {
  const auto *bytes = reinterpret_cast<const std::uint8_t *>(text.data());
  return RegExportFile::parse(std::span<const std::uint8_t>(bytes, text.size()), error);
}

// For inputs that must parse: a non-success code fails the current test, but the pointer is still
// returned so the caller's ASSERT_NE can report a null file.
std::unique_ptr<RegExportFile> parseText(std::string_view text) {
  std::uint32_t error = 0;
  auto file = parseText(text, error);
  EXPECT_EQ(error, kErrorSuccess);
  return file;
}

// Prefixes the UTF-16 little-endian byte order mark FF FE to the text's little-endian bytes.
std::string utf16File(std::u16string_view text) {
  return "\xFF\xFE" + textToUtf16Le(text);
}

std::string bigEndian(std::u16string_view text) {
  std::string bytes;
  for (const char16_t c : text) {
    bytes.push_back(static_cast<char>(c >> 8));
    bytes.push_back(static_cast<char>(c & 0xFF));
  }
  return bytes;
}

// The key at a path of names below SYSTEM, found the way the registry finds it.
std::optional<RegistrySource::Node> keyAt(const RegExportFile &file,
                                          std::vector<std::u16string> path) {
  // Starts at the root, which stands for SYSTEM, and at each level scans the children with a
  // case-insensitive compare, so its result does not rest on findSubkey, which a later test checks
  // against it.
  RegistrySource::Node node = file.rootKey();
  for (const auto &name : path) {
    bool found = false;
    for (const auto child : file.subkeys(node)) {
      if (equalsIgnoreCase(file.keyName(child), name)) {
        node = child;
        found = true;
        break;
      }
    }
    // A name missing at any level ends the walk with no key; an empty path gives the root itself.
    if (!found) {
      return std::nullopt;
    }
  }
  return node;
}

// Decodes the data as UTF-16 LE and drops every trailing zero unit, so a terminated REG_SZ or a
// hex(2) ending in 00,00 compares equal to plain text.
std::u16string textOf(const RegistryValue &value) {
  std::u16string text = utf16LeToText(value.data);
  while (!text.empty() && text.back() == 0) {
    text.pop_back();
  }
  return text;
}

// A Unicode export with one value of each kind: hex(2) split over two lines by a trailing
// backslash and an indented continuation, a quoted string with escaped backslash and quotes, a
// dword, hex bytes in mixed case, a hex(7) list and the default value written as @.
constexpr std::u16string_view kSample =
    u"Windows Registry Editor Version 5.00\r\n"
    u"\r\n"
    u"[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Services\\EventLog\\Application\\Quill]\r\n"
    u"\"EventMessageFile\"=hex(2):25,00,53,00,79,00,73,00,74,00,65,00,6d,00,52,00,6f,00,\\\r\n"
    u"  6f,00,74,00,25,00,5c,00,61,00,2e,00,64,00,6c,00,6c,00,00,00\r\n"
    u"\"Path\"=\"C:\\\\Quill \\\"quoted\\\"\"\r\n"
    u"\"Types\"=dword:0000001f\r\n"
    u"\"Blob\"=hex:01,ff,7F\r\n"
    u"\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
    u"@=\"default\"\r\n";

TEST(RegExportFileTest, ReadsEveryValueTypeOfTheUnicodeFormat) {
  auto file = parseText(utf16File(kSample));
  ASSERT_NE(file, nullptr);
  const auto key =
      keyAt(*file, {u"ControlSet001", u"Services", u"EventLog", u"Application", u"Quill"});
  ASSERT_TRUE(key);

  // Value names match without regard to case: the file spells it EventMessageFile.
  const auto expand = file->value(*key, u"eventmessagefile");
  ASSERT_TRUE(expand);
  EXPECT_EQ(expand->type, kRegExpandSz);
  // The hex(2) bytes are kept as written and decode as UTF-16 LE; the backslash line break adds
  // nothing to the data.
  EXPECT_EQ(textOf(*expand), u"%SystemRoot%\\a.dll");

  const auto path = file->value(*key, u"Path");
  ASSERT_TRUE(path);
  EXPECT_EQ(path->type, kRegSz);
  // A quoted string keeps one terminating zero unit; an escaped backslash pair gives one backslash
  // and an escaped quote gives a quote.
  EXPECT_EQ(utf16LeToText(path->data), std::u16string(u"C:\\Quill \"quoted\"") + u'\0');

  const auto types = file->value(*key, u"Types");
  ASSERT_TRUE(types);
  EXPECT_EQ(types->type, kRegDword);
  // dword:0000001f is stored as four little-endian bytes, low byte first.
  EXPECT_EQ(types->data, (std::vector<std::uint8_t>{0x1f, 0, 0, 0}));

  const auto blob = file->value(*key, u"Blob");
  ASSERT_TRUE(blob);
  EXPECT_EQ(blob->type, kRegBinary);
  // Hex digits are read in either case: 7F gives 0x7f.
  EXPECT_EQ(blob->data, (std::vector<std::uint8_t>{0x01, 0xff, 0x7f}));

  const auto multi = file->value(*key, u"Multi");
  ASSERT_TRUE(multi);
  EXPECT_EQ(multi->type, kRegMultiSz);
  // hex(7) keeps all ten bytes, counting both strings' terminators and the closing zero of the
  // list.
  EXPECT_EQ(multi->data.size(), 10u);

  // The empty name finds the value written as @.
  const auto byDefault = file->value(*key, u"");
  ASSERT_TRUE(byDefault);
  EXPECT_EQ(textOf(*byDefault), u"default");
  EXPECT_FALSE(file->value(*key, u"Missing"));
}

// The same key and value in seven encodings; each must decode the non-ASCII letters to the same
// UTF-16 text.
TEST(RegExportFileTest, AcceptsEveryEncodingAndBothHeaders) {
  const std::string utf8Body =
      "[HKEY_LOCAL_MACHINE\\SYSTEM\\K\xC3\xA4y]\n\"V\"=\"\xC3\xA9t\xC3\xA9\"\n";
  const struct {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"UTF-16 LE with mark",
       utf16File(
           u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SYSTEM\\K\u00e4y]\r\n"
           u"\"V\"=\"\u00e9t\u00e9\"\r\n")},
      {"UTF-16 LE without mark",
       textToUtf16Le(u"Windows Registry Editor Version 5.00\r\n[HKEY_LOCAL_MACHINE\\SYSTEM\\K"
                     u"\u00e4y]\r\n\"V\"=\"\u00e9t\u00e9\"\r\n")},
      {"UTF-16 BE with mark", bigEndian(u"\uFEFFWindows Registry Editor Version 5.00\r\n"
                                        u"[HKEY_LOCAL_MACHINE\\SYSTEM\\K\u00e4y]\r\n"
                                        u"\"V\"=\"\u00e9t\u00e9\"\r\n")},
      {"UTF-16 BE without mark", bigEndian(u"Windows Registry Editor Version 5.00\r\n"
                                           u"[HKEY_LOCAL_MACHINE\\SYSTEM\\K\u00e4y]\r\n"
                                           u"\"V\"=\"\u00e9t\u00e9\"\r\n")},
      {"UTF-8 with mark", "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n" + utf8Body},
      {"UTF-8 without mark", "Windows Registry Editor Version 5.00\n" + utf8Body},
      {"REGEDIT4 in the ANSI code page",
       "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SYSTEM\\K\xE4y]\r\n\"V\"=\"\xE9t\xE9\"\r\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    auto file = parseText(c.bytes);
    ASSERT_NE(file, nullptr);
    const auto key = keyAt(*file, {u"K\u00c4Y"});
    ASSERT_TRUE(key);
    EXPECT_EQ(file->keyName(*key), u"K\u00e4y");
    const auto value = file->value(*key, u"v");
    ASSERT_TRUE(value);
    EXPECT_EQ(textOf(*value), u"\u00e9t\u00e9");
  }
}

TEST(RegExportFileTest, Regedit4StringDataInHexIsConvertedToUtf16) {
  auto file = parseText("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SYSTEM\\K]\n\"E\"=hex(2):25,41,25,80,00\n");
  ASSERT_NE(file, nullptr);
  const auto value = file->value(*keyAt(*file, {u"K"}), u"E");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->type, kRegExpandSz);
  EXPECT_EQ(textOf(*value), u"%A%\u20ac");
}

// Each text lacks an accepted header: empty, blank lines only, a key with no header, or a version
// other than 5.00. Each must give a null file and kErrorRegistryCorrupt.
TEST(RegExportFileTest, RejectsTextsWithoutTheHeader) {
  for (const std::string_view text : {std::string_view(""), std::string_view("\n\n"),
                                      std::string_view("[HKEY_LOCAL_MACHINE\\SYSTEM\\K]\n"),
                                      std::string_view("Windows Registry Editor Version 4.00\n")}) {
    std::uint32_t error = 0;
    EXPECT_EQ(parseText(text, error), nullptr) << text;
    EXPECT_EQ(error, kErrorRegistryCorrupt);
  }
}

// Keys written under differently cased paths (p, ALPHA) or through the HKLM abbreviation merge
// into the same nodes, and children sort by case-blind name.
TEST(RegExportFileTest, SubkeysEnumerateSortedWithoutRegardToCase) {
  auto file = parseText("Windows Registry Editor Version 5.00\n"
                        "[HKEY_LOCAL_MACHINE\\SYSTEM\\P\\beta]\n"
                        "[HKEY_LOCAL_MACHINE\\SYSTEM\\P\\Alpha]\n"
                        "[HKEY_LOCAL_MACHINE\\SYSTEM\\P\\gamma]\n"
                        "[HKEY_LOCAL_MACHINE\\SYSTEM\\p\\ALPHA\\Child]\n"
                        "[HKLM\\SYSTEM\\P\\Delta]\n");
  ASSERT_NE(file, nullptr);
  const auto parent = keyAt(*file, {u"P"});
  ASSERT_TRUE(parent);
  std::vector<std::u16string> names;
  for (const auto child : file->subkeys(*parent)) {
    names.push_back(file->keyName(child));
  }
  // Delta sorts between beta and gamma although it is capitalised, and the ALPHA\\Child line adds
  // no second Alpha.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Alpha", u"beta", u"Delta", u"gamma"}));
  EXPECT_TRUE(keyAt(*file, {u"p", u"alpha", u"CHILD"}));
  // The same order by place, and each found by its name in any case.
  const auto children = file->subkeys(*parent);
  // subkeyCount and subkeyAt give the same children in the same order as subkeys, and findSubkey
  // finds each one by its upper-cased name.
  ASSERT_EQ(file->subkeyCount(*parent), children.size());
  for (std::size_t i = 0; i < children.size(); ++i) {
    EXPECT_EQ(file->subkeyAt(*parent, i), children[i]);
    EXPECT_EQ(file->findSubkey(*parent, upperText(names[i])), children[i]);
  }
  // findSubkey matches whole names of direct children only: Alph is a prefix and Child a
  // grandchild.
  EXPECT_FALSE(file->findSubkey(*parent, u"Alph"));
  EXPECT_FALSE(file->findSubkey(*parent, u"Child"));
  // children[0] is Alpha, whose one child came from the ALPHA\\Child line.
  EXPECT_EQ(file->subkeyCount(children[0]), 1u);
}

// Later lines win. "a" replaces "A" as the same value, "B"=- removes B, and [-...Old] removes Old
// together with its subkey Sub.
TEST(RegExportFileTest, DeletionsAndLaterValuesApplyInFileOrder) {
  auto file = parseText("Windows Registry Editor Version 5.00\n"
                        "[HKEY_LOCAL_MACHINE\\SYSTEM\\K]\n"
                        "\"A\"=\"one\"\n"
                        "\"a\"=\"two\"\n"
                        "\"B\"=\"gone\"\n"
                        "\"B\"=-\n"
                        "[HKEY_LOCAL_MACHINE\\SYSTEM\\Old\\Sub]\n"
                        "[-HKEY_LOCAL_MACHINE\\SYSTEM\\Old]\n");
  ASSERT_NE(file, nullptr);
  const auto key = keyAt(*file, {u"K"});
  ASSERT_TRUE(key);
  EXPECT_EQ(textOf(*file->value(*key, u"A")), u"two");
  EXPECT_FALSE(file->value(*key, u"B"));
  EXPECT_FALSE(keyAt(*file, {u"Old"}));
}

// A key deleted and written again is a new key: listed once, in its place among its siblings,
// without the old one's values or subkeys; a value set again, shorter or longer, or removed and
// set again, holds the latest data.
TEST(RegExportFileTest, AKeyOrValueWrittenAgainHoldsOnlyItsLatestContent) {
  auto file = parseText("Windows Registry Editor Version 5.00\n"
                        "[HKEY_LOCAL_MACHINE\\SYSTEM\\P\\Old]\n"
                        "\"Stale\"=dword:00000001\n"
                        "[HKEY_LOCAL_MACHINE\\SYSTEM\\P\\Old\\Sub]\n"
                        "[HKEY_LOCAL_MACHINE\\SYSTEM\\P\\Z]\n"
                        "[HKEY_LOCAL_MACHINE\\SYSTEM\\Q\\A]\n"
                        "[-HKEY_LOCAL_MACHINE\\SYSTEM\\P\\Old]\n"
                        "[HKEY_LOCAL_MACHINE\\SYSTEM\\P\\old]\n"
                        "\"V\"=\"a longer text\"\n"
                        "\"V\"=\"short\"\n"
                        "\"W\"=\"w\"\n"
                        "\"W\"=-\n"
                        "\"W\"=\"back again, longer\"\n"
                        "\"X\"=\"x\"\n"
                        "\"X\"=\"now longer than before\"\n");
  ASSERT_NE(file, nullptr);
  const auto parent = keyAt(*file, {u"P"});
  ASSERT_TRUE(parent);
  std::vector<std::u16string> names;
  for (const auto child : file->subkeys(*parent))
    names.push_back(file->keyName(child));
  // The rewritten key is listed once, under the spelling of its last header (old), and still sorts
  // before Z.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"old", u"Z"}));
  // Sub belonged to the deleted key and does not return with the rewrite.
  EXPECT_FALSE(keyAt(*file, {u"P", u"Old", u"Sub"}));
  const auto old = keyAt(*file, {u"P", u"Old"});
  ASSERT_TRUE(old);
  EXPECT_FALSE(file->value(*old, u"Stale"));
  EXPECT_EQ(textOf(*file->value(*old, u"v")), u"short");
  EXPECT_EQ(textOf(*file->value(*old, u"W")), u"back again, longer");
  EXPECT_EQ(textOf(*file->value(*old, u"X")), u"now longer than before");
  // Deleting P\\Old leaves the unrelated Q\\A in place.
  EXPECT_TRUE(keyAt(*file, {u"Q", u"a"}));
}

// Keys outside HKEY_LOCAL_MACHINE\\SYSTEM are dropped together with their values. Each unreadable
// line is skipped without ending the parse: a dword of nine digits, an unclosed quote, a bad hex
// byte, an unfinished type, free text and the comment.
TEST(RegExportFileTest, SkipsLinesItCannotReadAndKeysOutsideTheSystemHive) {
  auto file = parseText("Windows Registry Editor Version 5.00\n"
                        "[HKEY_CURRENT_USER\\Software\\X]\n"
                        "\"Lost\"=\"value\"\n"
                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Y]\n"
                        "[HKEY_LOCAL_MACHINE\\SYSTEM\\K]\n"
                        "; a comment\n"
                        "\"Bad\"=dword:123456789\n"
                        "\"Open\"=\"not closed\n"
                        "\"Hex\"=hex:zz\n"
                        "\"Type\"=hex(\n"
                        "garbage line\n"
                        "\"Good\"=dword:7\n");
  ASSERT_NE(file, nullptr);
  // Only K sits below the root; X and Y are outside SYSTEM.
  EXPECT_EQ(file->subkeys(file->rootKey()).size(), 1u);
  const auto key = keyAt(*file, {u"K"});
  ASSERT_TRUE(key);
  for (const auto *name : {u"Bad", u"Open", u"Hex", u"Type", u"Lost"}) {
    EXPECT_FALSE(file->value(*key, name));
  }
  ASSERT_TRUE(file->value(*key, u"Good"));
  // dword:7, with fewer than eight digits, is read as 7 in the low byte.
  EXPECT_EQ(file->value(*key, u"Good")->data[0], 7);
}

// Everything a file parsed to, as text: each key's path and the type and bytes of the values of
// the names given, in the order the keys enumerate.
std::string describe(const RegExportFile &file, const std::vector<std::u16string> &valueNames) {
  // Walks depth-first with an explicit stack, pushing children in reverse so they pop in
  // enumeration order. Paths are built by joining names with backslashes onto the root's empty
  // path.
  std::string out;
  std::vector<std::pair<RegistrySource::Node, std::string>> pending{{file.rootKey(), ""}};
  while (!pending.empty()) {
    const auto [key, path] = pending.back();
    pending.pop_back();
    out += path + "\n";
    for (const auto &name : valueNames) {
      if (const auto value = file.value(key, name)) {
        // Value names are narrowed unit by unit, which fits the ASCII names passed in; the type
        // prints as its number and the data as decimal bytes.
        out += "  " + std::string(name.begin(), name.end()) + " " + std::to_string(value->type);
        for (const std::uint8_t b : value->data)
          out += " " + std::to_string(b);
        out += "\n";
      }
    }
    const auto children = file.subkeys(key);
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      const std::u16string name = file.keyName(*child);
      std::string narrow;
      for (const char16_t c : name)
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
      pending.emplace_back(*child, path + "\\" + narrow);
    }
  }
  return out;
}

// The file is read a piece at a time: whatever the piece size, so wherever a mark, a UTF-16 unit,
// a UTF-8 sequence, a CR LF pair, a line or a value continued over lines is cut, it parses to the
// same keys and values, and to the ones it holds.
TEST(RegExportFileTest, ParsesTheSameWhereverThePiecesEnd) {
  // Holds the hard cases: BMP and supplementary characters, a hex(2) over three lines, a CR CR LF
  // line end, a bare LF, and a last line with no line end.
  const std::u16string body = u"\r\n[HKEY_LOCAL_MACHINE\\SYSTEM\\K\u00e4y\\Sub]\r\n"
                              u"\"V\"=\"\u00e9t\u00e9 \u20ac \U0001F600\"\r\n"
                              u"\"Hex\"=hex(2):41,00,42,00,\\\r\n"
                              u"  43,00,\\\r\n"
                              u"  00,00\r\n"
                              u"\"D\"=dword:0000002a\r\r\n"
                              u"[HKEY_LOCAL_MACHINE\\SYSTEM\\Other]\n"
                              u"@=\"last\"";
  const auto utf8 = [](std::u16string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
      char32_t c = text[i];
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
        // Joins a high surrogate with the next unit: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
      }
      if (c < 0x80) {
        bytes += static_cast<char>(c);
      } else if (c < 0x800) {
        bytes += static_cast<char>(0xC0 | c >> 6);
        bytes += static_cast<char>(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        bytes += static_cast<char>(0xE0 | c >> 12);
        bytes += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        bytes += static_cast<char>(0xF0 | c >> 18);
        bytes += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        bytes += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return bytes;
  };
  const std::u16string header = u"Windows Registry Editor Version 5.00";
  const std::u16string unicodeText = u"\u00e9t\u00e9 \u20ac \U0001F600";
  const struct {
    const char *what;
    std::string bytes;
    std::u16string text; // of value V
    // Expected name of the first key; it differs only where the bytes end up read as code-page
    // text.
    std::u16string key = u"K\u00e4y";
  } cases[] = {
      {"UTF-16 LE with mark", utf16File(header + body), unicodeText},
      {"UTF-16 LE without mark", textToUtf16Le(header + body), unicodeText},
      {"UTF-16 BE with mark", bigEndian(u"\uFEFF" + header + body), unicodeText},
      {"UTF-16 LE with an odd last byte", utf16File(header + body) + "\x41", unicodeText},
      {"UTF-8 with mark", "\xEF\xBB\xBF" + utf8(header + body), unicodeText},
      {"UTF-8 without mark", utf8(header + body), unicodeText},
      // A sequence cut short at the very end makes the whole file the code page's, the lines
      // before it included.
      {"UTF-8 cut short at the end", utf8(header + body) + "\xC3",
       u"\u00c3\u00a9t\u00c3\u00a9 \u00e2\u201a\u00ac \u00f0\u0178\u02dc\u20ac", u"K\u00c3\u00a4y"},
      {"REGEDIT4 in the ANSI code page",
       "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SYSTEM\\K\xE4y\\Sub]\r\n\"V\"=\"\xE9t\xE9 \x80\"\r\n"
       "\"Hex\"=hex(2):41,42,\\\r\n  43,00\r\n\"D\"=dword:0000002a\r\r\n"
       "[HKEY_LOCAL_MACHINE\\SYSTEM\\Other]\n@=\"last\"",
       u"\u00e9t\u00e9 \u20ac"},
  };
  // The empty name picks up Other's default value.
  const std::vector<std::u16string> names{u"V", u"Hex", u"D", u""};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const auto *data = reinterpret_cast<const std::uint8_t *>(c.bytes.data());
    const std::span<const std::uint8_t> bytes(data, c.bytes.size());
    std::uint32_t error = 0;
    // Parsed in one go as the reference that every piece-wise parse must match.
    const auto whole = RegExportFile::parse(bytes, error);
    ASSERT_NE(whole, nullptr);
    const auto sub = keyAt(*whole, {c.key, u"Sub"});
    ASSERT_TRUE(sub);
    ASSERT_TRUE(whole->value(*sub, u"V"));
    EXPECT_EQ(textOf(*whole->value(*sub, u"V")), c.text);
    ASSERT_TRUE(whole->value(*sub, u"Hex"));
    // Hex holds A, B and C plus a terminator, however its lines are split.
    EXPECT_EQ(textOf(*whole->value(*sub, u"Hex")), u"ABC");
    ASSERT_TRUE(whole->value(*sub, u"D"));
    EXPECT_EQ(whole->value(*sub, u"D")->data[0], 42);
    const auto other = keyAt(*whole, {u"Other"});
    ASSERT_TRUE(other);
    ASSERT_TRUE(whole->value(*other, u""));
    EXPECT_EQ(textOf(*whole->value(*other, u"")), u"last");
    const std::string expected = describe(*whole, names);
    // With piece size 1 a cut falls between every two bytes; sizes up to 9 move the cuts across
    // marks, UTF-8 sequences of up to four bytes, surrogate pairs and CR LF pairs.
    for (std::size_t piece = 1; piece <= 9; ++piece) {
      SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes");
      // The last argument sets the piece size; the hive name passed is SYSTEM, the one all the
      // keys sit below.
      const auto cut = RegExportFile::parse(bytes, error, u"SYSTEM", piece);
      ASSERT_NE(cut, nullptr);
      EXPECT_EQ(error, kErrorSuccess);
      EXPECT_EQ(describe(*cut, names), expected);
    }
  }
}

// A file read through a window of a few bytes that gets shorter while it is read fails as
// unreadable rather than giving the keys read so far.
TEST(RegExportFileTest, AFileThatCannotBeReadToItsEndFails) {
  test::TempFolder folder("regexport");
  const auto path = folder.write("SYSTEM.reg", "Windows Registry Editor Version 5.00\n"
                                               "[HKEY_LOCAL_MACHINE\\SYSTEM\\K]\n"
                                               "\"V\"=\"a value long enough to need pieces\"\n");
  FileBytes in;
  ASSERT_TRUE(in.open(path, RegExportFile::maxBytes));
  ByteWindow window(std::move(in), 8);
  // The file is opened at full length and then cut to 40 bytes, so the 8-byte window runs short
  // partway through the value line.
  std::filesystem::resize_file(path, 40);
  std::uint32_t error = 0;
  // A short read gives null and kErrorGenFailure instead of the keys read so far, and the window
  // records the failure.
  EXPECT_EQ(RegExportFile::parse(window, error, u"SYSTEM", 8), nullptr);
  EXPECT_EQ(error, kErrorGenFailure);
  EXPECT_TRUE(window.failed());
}

} // namespace
} // namespace quillmark
