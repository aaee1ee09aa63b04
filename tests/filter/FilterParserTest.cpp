// The filter box's text read into a query and tried on a small set of events: plain text, every
// term, combinations, times at the boundaries, and texts that cannot be read.
#include "filter/FilterParser.h"

#include "EventFileTestSupport.h"
#include "StrftimeFormats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmark {
namespace {

using test::encodeDateTime;

struct NamedEvent {
  char name;
  EventFields fields;
};

// Times around the midnight that starts 2026-12-01 and around 08:00 that day.
const std::vector<NamedEvent> &events() {
  static const std::vector<NamedEvent> list = {
      {'A',
       {etError, encodeDateTime(2026, 12, 1), u"Application Error", u"None", 1000, u"S-1-5-18",
        u"QM-ONE", u"Faulting application report.exe"}},
      {'B',
       {etInformation, encodeDateTime(2026, 11, 30, 23, 59, 59), u"Quillmark Sample", u"Service",
        101, u"SYSTEM", u"QM-TWO", u"The service stopped.\r\nClean shutdown."}},
      {'C',
       {etWarning, encodeDateTime(2026, 12, 1, 8), u"Disk", u"Device", 4624, u"\u00C4RGER\\alice",
        u"qm-one", u"Quota \"near\" limit"}},
      {'D',
       {etAuditSuccess, encodeDateTime(2026, 12, 2), u"Security", u"Logon", 4625, u"", u"QM-TWO",
        u"Logon \u00C9CHEC"}},
      {'E',
       {etAuditFailure, encodeDateTime(2026, 12, 1, 8, 0, 0, 500), u"My Service", u"", 4000, u"",
        u"QM-TWO", u""}},
  };
  return list;
}

struct Case {
  const char16_t *text;
  const char *matches; // names of the matching events, in list order
};

const Case kCases[] = {
    // Plain text: the whole text, blanks included, contained in the source, case-blind.
    {u"", "ABCDE"},
    {u"error", "A"},
    {u"ERROR", "A"},
    {u"Application Error", "A"},
    {u" ", "ABE"},
    {u"  ", ""},
    {u"service", "E"},
    {u"12:30", ""},
    {u"\"abc", ""}, // a quote that is never closed is plain text too
    // Event numbers.
    {u"id:1000", "A"},
    {u"id:4624,4625", "CD"},
    {u"id:4000-4999", "CDE"},
    {u"id:4624-4624", "C"},
    {u"id:0-4294967295", "ABCDE"},
    {u"id:101 id:100-200", "B"},
    {u"id:101 id:1000", ""},
    // Types.
    {u"type:error", "A"},
    {u"TYPE:Error", "A"},
    {u"type:warning,information", "BC"},
    {u"type:audit-success,audit-failure", "DE"},
    {u"type:error type:warning", ""},
    // Texts of the other fields.
    {u"text:shutdown", "B"},
    {u"text:SHUTDOWN", "B"},
    {u"text:\"clean shutdown\"", "B"},
    {u"text:\"\"\"near\"\"\"", "C"},
    {u"text:\u00E9chec", "D"},
    {u"user:system", "B"},
    {u"user:\u00E4rger", "C"},
    {u"computer:qm-one", "AC"},
    {u"category:service", "B"},
    {u"source:\"My Service\"", "E"},
    {u"source:error", "A"},
    // Combinations: every term must hold; plain words joined by one blank test the source.
    {u"type:error id:1000", "A"},
    {u"type:error id:101", ""},
    {u"Application type:error", "A"},
    {u"Quillmark   Sample type:information", "B"},
    {u"Sample Quillmark type:information", ""},
    {u"\"Quillmark Sample\" id:101", "B"},
    {u"  type:warning   computer:QM  ", "C"},
    // A date alone is its midnight; after: takes that moment, before: stops just short of it.
    {u"after:2026-12-01", "ACDE"},
    {u"before:2026-12-01", "B"},
    {u"after:2026-12-01 before:2026-12-02", "ACE"},
    {u"after:2026-12-01 before:2026-12-01", ""},
    {u"after:2026-11-30T23:59:59", "ABCDE"},
    {u"after:2026-12-01T00:00:00.001", "CDE"},
    {u"after:2026-12-01T08:00", "CDE"},
    {u"after:2026-12-01t08:00:00.501", "D"},
    {u"before:2026-12-01T08:00", "AB"},
    {u"before:2026-12-01T08:00:00.500", "ABC"},
    {u"after:\"2026-12-01 08:00\"", "CDE"},
    {u"after:2026-11-01 after:2026-12-01T08:00", "CDE"},
    {u"before:2026-12-02 before:2026-12-01T08:00", "AB"},
    // The same moments as the list shows them (day/month/year, 24 hours).
    {u"after:01/12/2026", "ACDE"},
    {u"before:\"01/12/2026 08:00:00\"", "AB"},
    {u"after:\"30/11/2026 23:59:59\" before:01/12/2026", "B"},
};

std::string matching(const FilterQuery &query) {
  std::string names;
  for (const NamedEvent &event : events())
    if (query.matches(event.fields))
      names += event.name;
  return names;
}

TEST(FilterParserTest, TermsSelectTheEventsTheyName) {
  const test::StrftimeFormats formats("%d/%m/%Y", "%H:%M:%S");
  for (const Case &each : kCases) {
    const std::u16string text = each.text;
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    const FilterQuery query = parseFilter(text, formats);
    EXPECT_FALSE(query.failed()) << std::string(query.error().begin(), query.error().end());
    EXPECT_EQ(matching(query), each.matches);
  }
}

TEST(FilterParserTest, OnlyTheEmptyTextIsAnEmptyQuery) {
  const test::StrftimeFormats formats("%d/%m/%Y", "%H:%M:%S");
  EXPECT_TRUE(parseFilter(u"", formats).empty());
  EXPECT_FALSE(parseFilter(u" ", formats).empty());
  EXPECT_FALSE(parseFilter(u"id:1", formats).empty());
}

struct BadCase {
  const char16_t *text;
  const char *reason; // part of the error text
};

const BadCase kBadCases[] = {
    {u"tpye:error", "\"tpye:\" is not a term"},
    {u"a:b", "\"a:\" is not a term"},
    {u"type:error C:\\logs", "\"C:\" is not a term"},
    {u"type:fatal", "\"fatal\" is not an event type"},
    {u"type:error,", "\"\" is not an event type"},
    {u"id:", "\"id:\" needs a value"},
    {u"text:", "\"text:\" needs a value"},
    {u"source:\"\"", "\"source:\" needs a value"},
    {u"id:abc", "\"abc\" is not an event number"},
    {u"id:1,,2", "\"\" is not an event number"},
    {u"id:4294967296", "\"4294967296\" is not an event number"},
    {u"id:-5", "\"-5\" is not an event number"},
    {u"id:1-2-3", "\"1-2-3\" is not an event number"},
    {u"id:5-1", "the range \"5-1\" ends before it starts"},
    {u"after:yesterday", "\"yesterday\" is not a date"},
    {u"after:2026-02-30", "\"2026-02-30\" is not a date"},
    {u"after:2026-12-01T24:00", "\"2026-12-01T24:00\" is not a date"},
    {u"after:2026-12-01T08", "\"2026-12-01T08\" is not a date"},
    {u"before:31/11/2026", "\"31/11/2026\" is not a date"},
    {u"before:\"01/12/2026 8:00\"", "\"01/12/2026 8:00\" is not a date"},
    {u"after:2026-12-01Z", "a time zone cannot be given"},
    {u"before:2026-12-01T08:00+01:00", "a time zone cannot be given"},
    {u"text:\"open", "the quote opened in text:\"open is not closed"},
    {u"type:error \"open", "the quote opened in \"open is not closed"},
    {u"text:\"a\"b c", "a blank must follow the closing quote in text:\"a\"b"},
    // One bad term spoils the whole text, whatever else it holds.
    {u"type:error id:x", "\"x\" is not an event number"},
};

TEST(FilterParserTest, TextsThatCannotBeReadSayWhyAndHideNothing) {
  const test::StrftimeFormats formats("%d/%m/%Y", "%H:%M:%S");
  for (const BadCase &each : kBadCases) {
    const std::u16string text = each.text;
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    const FilterQuery query = parseFilter(text, formats);
    ASSERT_TRUE(query.failed());
    const std::u16string reason16 = query.error();
    const std::string reason(reason16.begin(), reason16.end());
    EXPECT_NE(reason.find(each.reason), std::string::npos) << reason;
    EXPECT_EQ(matching(query), "ABCDE");
  }
}

} // namespace
} // namespace quillmark
