/*
 * Checks ExpandMessageTexts, which finds a record source's key under the current log's key, reads
 * its EventMessageFile and CategoryMessageFile lists and fills the category and description from
 * the listed modules, both on its own and inside a read with SetExpandMessages(true). The fixture
 * wires a RecordLogService in as the event log and points the reader at the Application log;
 * source adds a source key and expand runs one expansion with both outputs preset. The read tests
 * fill the log with generated records, count registry opens, module loads and environment reads,
 * and compare each cached text with what a second reader gives record by record.
 */
#include "eventlog/MessageExpansion.h"

#include "eventlog/EventLogReader.h"
#include "platform/Utf.h"

#include "FakePlatform.h"
#include "RecordLog.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillmark {
namespace {

using testing::FakePlatform;
using testing::RecordLogService;
using testing::StoredEvent;

constexpr char16_t kLogs[] = u"SYSTEM\\CurrentControlSet\\Services\\EventLog";
const std::u16string kA = u"C:\\WINDOWS\\System32\\a.dll";
const std::u16string kB = u"C:\\WINDOWS\\System32\\b.dll";

class MessageExpansionTest : public ::testing::Test {
protected:
  MessageExpansionTest() {
    fake.platform.eventLog = &logService;
    reader.SetSourceName(u"Application");
  }

  // The key is created even when both lists are empty, giving a source that exists but names no
  // module.
  void source(const std::u16string &name, const std::u16string &events,
              const std::u16string &categories = u"") {
    const std::u16string key = std::u16string(kLogs) + u"\\Application\\" + name;
    fake.registry.key(key);
    if (!events.empty())
      fake.registry.value(key, u"EventMessageFile", events);
    if (!categories.empty())
      fake.registry.value(key, u"CategoryMessageFile", categories);
  }

  // Both outputs start as stale, so a test sees whether expansion overwrites or clears them.
  std::pair<std::u16string, std::u16string>
  expand(const std::u16string &src, std::uint32_t id, std::uint16_t category,
         const std::vector<std::u16string_view> &strings) {
    std::u16string categoryText = u"stale";
    std::u16string description = u"stale";
    ExpandMessageTexts(reader, src, id, category, strings, categoryText, description);
    return {categoryText, description};
  }

  FakePlatform fake;
  RecordLogService logService;
  // Members are built in declaration order, so fake and logService exist before reader takes
  // fake.platform; constructed with true, the reader makes no connection yet.
  TEventLog reader{true, fake.platform};
};

// %SystemRoot% in the list is expanded through the fake environment to kA and kB; without inserts
// the placeholder stays, and a message no module holds clears both outputs.
TEST_F(MessageExpansionTest, AModuleLackingTheMessageContributesNothing) {
  source(u"Svc", u"%SystemRoot%\\System32\\a.dll;%SystemRoot%\\System32\\b.dll");
  fake.module(kA, {{100, u"First %1"}});
  fake.module(kB, {{200, u"Second %1"}});
  EXPECT_EQ(expand(u"Svc", 100, 0, {u"x"}).second, u"First x");
  EXPECT_EQ(expand(u"Svc", 200, 0, {u"x"}).second, u"Second x");
  EXPECT_EQ(expand(u"Svc", 100, 0, {}).second, u"First %1");
  EXPECT_EQ(expand(u"Svc", 300, 0, {u"x"}), (std::pair<std::u16string, std::u16string>{}));
}

// Both modules hold message 100 and category 1; b, later in each list, wins, and the category text
// loses its leading spaces and trailing CR LF.
TEST_F(MessageExpansionTest, TheLastModuleWithATextWins) {
  source(u"Svc", kA + u";" + kB, kA + u";" + kB);
  fake.module(kA, {{1, u"Disk\r\n"}, {100, u"A's text"}});
  fake.module(kB, {{1, u"  Network\r\n"}, {100, u"B's text"}});
  EXPECT_EQ(expand(u"Svc", 100, 1, {}),
            (std::pair<std::u16string, std::u16string>{u"Network", u"B's text"}));
}

// Other has no key, and under Applications the source path no longer matches Application's key;
// every source key opened is closed again.
TEST_F(MessageExpansionTest, SourcesWithoutKeyOrUnderAnotherLogNameGetNoText) {
  source(u"Svc", kA, kA);
  fake.module(kA, {{1, u"Disk"}, {100, u"Text"}});
  EXPECT_EQ(expand(u"Svc", 100, 1, {}).second, u"Text");
  // Right after a source with modules, a source without a key gets nothing of them.
  EXPECT_EQ(expand(u"Other", 100, 1, {u"x"}), (std::pair<std::u16string, std::u16string>{}));
  reader.SetSourceName(u"Applications");
  EXPECT_EQ(expand(u"Svc", 100, 1, {u"x"}), (std::pair<std::u16string, std::u16string>{}));
  EXPECT_EQ(fake.registry.openHandles(), 1u); // only the connection stays open
}

// Every log's events take their texts from the sources under that log's own key, a channel's
// name included; a source of the same name under another log lends them nothing.
TEST_F(MessageExpansionTest, EachLogTakesTheTextsOfTheSourcesUnderItsOwnKey) {
  const std::u16string logs(kLogs);
  fake.registry.value(logs + u"\\System\\Svc", u"EventMessageFile", kA);
  fake.registry.value(logs + u"\\Application\\Svc", u"EventMessageFile", kB);
  // The channel name with its slash is one key name, since only backslashes separate parts;
  // Security has no Svc key and gets an empty text.
  fake.registry.value(logs + u"\\Quill-Test/Operational\\Svc", u"EventMessageFile", kB);
  fake.module(kA, {{100, u"System's text %1"}});
  fake.module(kB, {{100, u"Application's text %1"}});
  struct Case {
    const char16_t *log;
    const char16_t *text;
  };
  for (const Case &c :
       {Case{u"System", u"System's text x"}, Case{u"Application", u"Application's text x"},
        Case{u"Quill-Test/Operational", u"Application's text x"}, Case{u"Security", u""}}) {
    reader.SetSourceName(c.log);
    EXPECT_EQ(expand(u"Svc", 100, 0, {u"x"}).second, c.text) << utf16ToUtf8(c.log);
  }
}

// Events list a before b but categories list b before a, and b throws while formatting: skipping
// it leaves a's texts in both places, and loadedCount shows b was still freed.
TEST_F(MessageExpansionTest, AFailingModuleIsSkipped) {
  source(u"Svc", kA + u";" + kB, kB + u";" + kA);
  fake.module(kA, {{1, u"Disk"}, {100, u"A's text"}});
  fake.module(kB, {{1, u"Net"}, {100, u"B's text"}});
  fake.modules.throwing.insert(kB);
  EXPECT_EQ(expand(u"Svc", 100, 1, {}),
            (std::pair<std::u16string, std::u16string>{u"Disk", u"A's text"}));
  EXPECT_EQ(fake.modules.loadedCount(), 0u);
}

// A failed connection is not kept: each expansion tries again while connect fails, then the first
// success is kept and reused, 3 connects in all.
TEST_F(MessageExpansionTest, ConnectsOnceAndRetriesAfterAFailure) {
  source(u"Svc", kA);
  fake.module(kA, {{100, u"Text"}});
  fake.registry.connectError = kErrorBadNetPath;
  EXPECT_EQ(expand(u"Svc", 100, 0, {}).second, u"");
  EXPECT_EQ(expand(u"Svc", 100, 0, {}).second, u"");
  EXPECT_EQ(fake.registry.connects, 2);
  EXPECT_EQ(reader.registryConnection(), 0u);
  fake.registry.connectError = 0;
  EXPECT_EQ(expand(u"Svc", 100, 0, {}).second, u"Text");
  EXPECT_EQ(expand(u"Svc", 100, 0, {}).second, u"Text");
  EXPECT_EQ(fake.registry.connects, 3);
  EXPECT_NE(reader.registryConnection(), 0u);
}

// Unlike discovery, expansion puts two backslashes before \\HostB too, giving four; an empty name
// stays empty.
TEST_F(MessageExpansionTest, ARemoteMachineIsAlwaysGivenTwoBackslashes) {
  fake.registry.connectError = kErrorBadNetPath;
  for (const std::u16string machine : {u"HostA", u"\\\\HostB"}) {
    reader.SetMachine(machine);
    expand(u"Svc", 100, 0, {});
    EXPECT_EQ(fake.registry.connectNames.back(), u"\\\\" + machine);
  }
  reader.SetMachine(u"");
  expand(u"Svc", 100, 0, {});
  EXPECT_EQ(fake.registry.connectNames.back(), u"");
}

// Records over several sources, some sharing modules, one without a key.
void fillLog(RecordLogService &log, int count) {
  const std::u16string sources[] = {u"Svc", u"Backup", u"Other", u"svc"};
  for (int i = 0; i < count; ++i) {
    StoredEvent e;
    e.source = sources[i % 4];
    e.eventId = 100 + static_cast<std::uint32_t>(i % 3);
    e.category = static_cast<std::uint16_t>(i % 3);
    e.strings = {std::u16string{u's', static_cast<char16_t>(u'0' + i % 10)}, u"t\rcr"};
    log.add(e);
  }
}

TEST_F(MessageExpansionTest, AReadFetchesEachSourceModuleAndMessageOnceWithIdenticalTexts) {
  source(u"Svc", u"%SystemRoot%\\System32\\a.dll;%SystemRoot%\\System32\\b.dll", kA);
  source(u"Backup", kB, kB);
  fake.module(kA, {{1, u"Disk"}, {100, u"A %1/%2"}, {101, u"A only"}});
  fake.module(kB, {{2, u"Net"}, {100, u"B %2"}, {102, u"B only %1"}});
  fillLog(logService, 400);
  reader.SetExpandMessages(true);
  ASSERT_EQ(reader.RefreshData(true), 0u);
  ASSERT_EQ(reader.RecordCount(), 400u);
  // For 400 records the environment is read once, at most 12 loads and 4 key opens happen, and no
  // module stays loaded.
  EXPECT_EQ(fake.environment.reads, 1);
  EXPECT_LE(fake.modules.loads, 12);
  EXPECT_LE(fake.registry.opens, 4);
  EXPECT_EQ(fake.modules.loadedCount(), 0u);

  // The same texts as expansion gives outside a read, record by record, where nothing is kept.
  TEventLog single(true, fake.platform);
  single.SetSourceName(u"Application");
  for (std::int32_t i = 0; i < 400; ++i) {
    const TLogRecord record = reader.GetRecord(i);
    // Records come newest first, so record i holds event n = 399 - i; record 394 is n = 5, source
    // Backup, message 102, giving B only s5.
    const int n = 399 - i; // newest first
    std::u16string category;
    std::u16string description;
    const std::u16string first = std::u16string{u's', static_cast<char16_t>(u'0' + n % 10)};
    ExpandMessageTexts(single, record.Source, 100 + static_cast<std::uint32_t>(n % 3),
                       static_cast<std::uint16_t>(n % 3), {first, u"t\rcr"}, category, description);
    // Where expansion finds no category the record shows the category number as one digit, 0 to 2;
    // a description is compared only where expansion gave one.
    EXPECT_EQ(record.Category, category.empty() ? std::u16string(1, u'0' + n % 3) : category);
    if (!description.empty()) {
      EXPECT_EQ(record.Description, description);
    }
  }
  // The oldest record: Svc with message 100, which both of its modules hold.
  EXPECT_EQ(reader.GetRecord(399).Description, u"B t\rcr");
  // n = 1 is Backup with message 101, which b lacks, so the description is the inserts joined by
  // CR.
  EXPECT_EQ(reader.GetRecord(398).Description, u"s1\rt\rcr"); // Backup lacks 101
  EXPECT_EQ(reader.GetRecord(394).Description, u"B only s5");
  EXPECT_GT(fake.environment.reads, 1);
}

// Sources whose modules are missing (no file, or a file that does not load) next to ones with
// modules and ones without a key, over many identifiers: each missing module is tried once in
// the read, and every text is the one the routines give without keeping anything.
TEST_F(MessageExpansionTest, AReadTriesAMissingModuleOnceWithIdenticalTexts) {
  const std::u16string kGone = u"C:\\WINDOWS\\System32\\gone.dll";
  const std::u16string kBroken = u"C:\\WINDOWS\\System32\\broken.dll";
  source(u"Svc", kGone + u";" + kA, kA + u";" + kGone);
  source(u"Lost", kGone + u";" + kBroken, kBroken);
  source(u"Empty", u"", u"");
  fake.module(kA, {{1, u"Disk"}, {120, u"A %1"}, {150, u"A only"}});
  fake.files.files.insert(kBroken); // a file that is no module
  const std::u16string sources[] = {u"Svc", u"Lost", u"Empty", u"NoKey"};
  for (int i = 0; i < 600; ++i) {
    StoredEvent e;
    e.source = sources[i % 4];
    e.eventId = 100 + static_cast<std::uint32_t>(i % 97);
    e.category = static_cast<std::uint16_t>(i % 5);
    e.strings = {std::u16string{u'v', static_cast<char16_t>(u'0' + i % 10)}};
    logService.add(e);
  }
  reader.SetExpandMessages(true);
  ASSERT_EQ(reader.RefreshData(true), 0u);
  ASSERT_EQ(reader.RecordCount(), 600u);
  // Each missing path is looked up once for the whole read: kGone is no file and is never loaded;
  // kBroken is a file with no table, so its single load fails.
  EXPECT_EQ(std::count(fake.files.checked.begin(), fake.files.checked.end(), kGone), 1);
  EXPECT_EQ(std::count(fake.files.checked.begin(), fake.files.checked.end(), kBroken), 1);
  // Besides that one failed load, a is loaded once per distinct identifier asked of it: the 97
  // messages 100 to 196 and the 5 categories 0 to 4 that Svc's records reach.
  EXPECT_EQ(fake.modules.loads, 1 + 97 + 5); // the broken file once, then a's messages

  TEventLog single(true, fake.platform);
  single.SetSourceName(u"Application");
  for (std::int32_t i = 0; i < 600; ++i) {
    const TLogRecord record = reader.GetRecord(i);
    const int n = 599 - i; // newest first
    const std::u16string insert{u'v', static_cast<char16_t>(u'0' + n % 10)};
    std::u16string category;
    std::u16string description;
    ExpandMessageTexts(single, record.Source, 100 + static_cast<std::uint32_t>(n % 97),
                       static_cast<std::uint16_t>(n % 5), {insert}, category, description);
    EXPECT_EQ(record.Category, category.empty() ? std::u16string(1, u'0' + n % 5) : category);
    EXPECT_EQ(record.Description, description.empty() ? insert : description) << i;
  }
  // 599 - 20 is n = 20: Svc (20 % 4 = 0), message 120, insert v0. n = 16 gives Svc with category
  // 1, and n = 1 gives Lost, whose modules yield nothing, so the insert text stands.
  EXPECT_EQ(reader.GetRecord(599 - 20).Description, u"A v0"); // Svc, message 120
  EXPECT_EQ(reader.GetRecord(599 - 16).Category, u"Disk");    // Svc, category 1
  EXPECT_EQ(reader.GetRecord(599 - 1).Description, u"v1");    // Lost: the insert text
}

} // namespace
} // namespace quillmark
