// Command-line options of quillmark-dump.
#include "DumpOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillmark {
namespace {

// Passes the vector as the whole argument list, with no program name in front of it, so args[0] is
// the first option. An empty vector therefore means the tool was given no arguments at all.
bool parse(std::vector<const char *> args, DumpOptions &options, std::string &error) {
  return parseDumpOptions(static_cast<int>(args.size()), args.data(), options, error);
}

// With no arguments, the options select the Application log with text expansion on. Every other
// switch is off, and neither a system root nor a saved file is chosen.
TEST(DumpOptionsTest, DefaultsReadTheApplicationLogLikeTheWindow) {
  DumpOptions o;
  std::string error;
  ASSERT_TRUE(parse({}, o, error));
  EXPECT_EQ(o.logName, u"Application");
  EXPECT_TRUE(o.expand);
  EXPECT_FALSE(o.utc || o.oldestFirst || o.sort || o.lookupSid || o.help);
  EXPECT_TRUE(o.root.empty() && o.evtFile.empty());
}

TEST(DumpOptionsTest, EveryOptionIsTaken) {
  DumpOptions o;
  std::string error;
  // The log name arrives as UTF-8 bytes and is kept as UTF-16, so the two bytes C3 A8 become the
  // single unit U+00E8.
  ASSERT_TRUE(parse({"--root", "/r", "--log", "Syst\xC3\xA8me", "--utc", "--oldest-first", "--sort",
                     "--no-expand", "--lookup-sid", "--help"},
                    o, error))
      << error;
  EXPECT_EQ(o.root, "/r");
  EXPECT_EQ(o.logName, u"Syst\u00E8me");
  EXPECT_TRUE(o.utc && o.oldestFirst && o.sort && !o.expand && o.lookupSid && o.help);
  DumpOptions f;
  // --evt alone does not turn on listLogs.
  ASSERT_TRUE(parse({"--evt", "x.evt"}, f, error));
  EXPECT_EQ(f.evtFile, "x.evt");
  EXPECT_FALSE(f.listLogs);
  DumpOptions l;
  // --list-logs is accepted together with --root.
  ASSERT_TRUE(parse({"--list-logs", "--root", "/r"}, l, error)) << error;
  EXPECT_TRUE(l.listLogs);
  // A saved log read with the message texts of a system folder.
  DumpOptions both;
  // --root and --evt do not exclude each other, and both values are kept.
  ASSERT_TRUE(parse({"--root", "/r", "--evt", "x.evtx"}, both, error)) << error;
  EXPECT_EQ(both.root, "/r");
  EXPECT_EQ(both.evtFile, "x.evtx");
}

TEST(DumpOptionsTest, BadArgumentsAreRefusedWithOneLine) {
  // Each argument list must be refused. The reasons are a missing value, an unknown option, a bare
  // word, an empty or invalid-UTF-8 value, a filter keyword value that is not known, or a pair of
  // options that cannot go together.
  const std::vector<std::vector<const char *>> cases = {
      {"--bogus"},
      {"--root"},
      {"--evt"},
      {"--log"},
      {"stray"},
      {"--from-qmk", "a", "--root", "b"},
      // Empty and undecodable names would reach another file than the one meant.
      {"--evt", ""},
      {"--qmk", ""},
      {"--from-qmk", ""},
      {"--root", ""},
      {"--qmk", "out\xff\xfe.qmk"},
      {"--evt", "a\xc3(.evt"},
      {"--log", "App\xe2\x82"},
      // --list-logs reads the system's logs, not a file.
      {"--list-logs", "--evt", "x.evt"},
      {"--list-logs", "--qmk", "out.qmk"},
      {"--from-qmk", "in.qmk", "--list-logs"},
      {"--csv"},
      {"--csv", ""},
      {"--filter"},
      {"--filter", "type:fatal"},
      {"--csv", "a.csv", "--qmk", "b.qmk"},
      {"--from-qmk", "a.qmk", "--csv", "b.csv"},
      {"--from-qmk", "a.qmk", "--filter", "id:1"},
  };
  for (const auto &args : cases) {
    DumpOptions o;
    std::string error;
    // args[0] names the failing case in the test output.
    EXPECT_FALSE(parse(args, o, error)) << args[0];
    EXPECT_FALSE(error.empty());
    // The error must be a single line without its own newline, so that the tool can print it as
    // exactly one line.
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

TEST(DumpOptionsTest, FilterAndCsvAreTakenAndABadFilterSaysWhy) {
  DumpOptions o;
  std::string error;
  // The filter text passes through unchanged, including quotes and spaces, and converted from
  // UTF-8 to UTF-16 like the log name.
  ASSERT_TRUE(parse({"--filter", "type:error text:\"disk full\" Syst\xC3\xA8me", "--csv", "o.csv"},
                    o, error))
      << error;
  EXPECT_EQ(o.filter, u"type:error text:\"disk full\" Syst\u00E8me");
  EXPECT_EQ(o.csvOut, "o.csv");
  DumpOptions blank;
  ASSERT_TRUE(parse({"--filter", ""}, blank, error)) << error; // no filter at all
  DumpOptions bad;
  // A filter that parses but makes no sense is refused at option time. Here the range 5-1 has its
  // end below its start, and the message names both the option and the offending text.
  ASSERT_FALSE(parse({"--filter", "id:5-1"}, bad, error));
  EXPECT_EQ(error, "--filter: the range \"5-1\" ends before it starts");
}

} // namespace
} // namespace quillmark
