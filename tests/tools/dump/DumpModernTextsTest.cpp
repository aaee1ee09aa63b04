// quillmark-dump on a saved .evtx log with the message texts of a system folder: modern events
// described from their providers' manifests, classic ones as before.
#include "DumpRun.h"

#include "DumpToolRun.h"
#include "EvtxDescription.h"
#include "EvtxGenerator.h"
#include "TempSystemFolder.h"
#include "TestModules.h"
#include "TestSupport.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace quillmark {
namespace {

// kNet is the publisher registered with modules that are present. kGone names gone.dll, which is
// never copied into the folder.
constexpr const char *kNet = "{8F6B2C1A-3D4E-4F50-9A1B-2C3D4E5F6A7B}";
constexpr const char *kGone = "{0BADC0DE-0000-4000-8000-000000000001}";

class DumpModernTextsTest : public ::testing::Test {
protected:
  // Builds the offline system folder before each test: message modules in System32, SOFTWARE and
  // SYSTEM export files, and a saved .evtx log of seven events.
  void SetUp() override {
    root.copySystemFile(testing::testModule("quillnet.dll"), "quillnet.dll");
    root.copySystemFile(testing::testModule("en-US/quillnet.dll.mui"), "en-US/quillnet.dll.mui");
    // Parameter messages: message 1 of the test module is "Disk".
    root.copySystemFile(testing::testModule("quilltest.dll"), "quillparam.dll");
    // The kNet publisher carries its resource module as an expandable string in export hex(2)
    // notation, plus a message and a parameter file. The kGone publisher points only at a module
    // that is absent.
    root.writeHive(
        "SOFTWARE",
        std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\"
                    "WINEVT\\Publishers\\") +
            kNet +
            "]\n"
            "@=\"Quillmark-Network\"\n"
            "\"ResourceFileName\"=hex(2):25,00,53,00,79,00,73,00,74,00,65,00,6d,00,52,00,"
            "6f,00,6f,00,74,00,25,00,5c,00,53,00,79,00,73,00,74,00,65,00,6d,00,33,00,32,"
            "00,5c,00,71,00,75,00,69,00,6c,00,6c,00,6e,00,65,00,74,00,2e,00,64,00,6c,00,"
            "6c,00,00,00\n"
            "\"MessageFileName\"=\"C:\\\\Windows\\\\System32\\\\quillnet.dll\"\n"
            "\"ParameterFileName\"=\"C:\\\\Windows\\\\System32\\\\quillparam.dll\"\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WINEVT\\"
            "Publishers\\" +
            kGone +
            "]\n"
            "\"ResourceFileName\"=\"C:\\\\Windows\\\\System32\\\\gone.dll\"\n");
    // Classic has a parameter module, while NoParameters has none, so its %%1 insert cannot be
    // replaced.
    root.writeHive(
        "SYSTEM",
        "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\"
        "Classic]\n"
        "\"EventMessageFile\"=\"C:\\\\Windows\\\\System32\\\\quillparam.dll\"\n"
        "\"ParameterMessageFile\"=\"C:\\\\Windows\\\\System32\\\\quillparam.dll\"\n"
        "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\"
        "NoParameters]\n"
        "\"EventMessageFile\"=\"C:\\\\Windows\\\\System32\\\\quillparam.dll\"\n");
    // Seven events in order: a version 1 event with two typed values, an event without a version
    // line whose value is %%1, a version 2 event, an event of the publisher whose module is gone,
    // and three classic events.
    const std::string events = std::string("computer HOST\n") +
                               "event\n provider Quillmark-Network\n guid " + kNet +
                               "\n version 1\n id 100\n task 1\n value string host\n"
                               " value uint16 443\nend\n"
                               "event\n provider Quillmark-Network\n guid " +
                               kNet +
                               "\n id 100\n task 1\n value string %%1\nend\n"
                               "event\n provider Quillmark-Network\n guid " +
                               kNet +
                               "\n version 2\n id 100\n value string unknown version\nend\n"
                               "event\n provider Gone\n guid " +
                               kGone +
                               "\n id 100\n value string module missing\nend\n"
                               "event\n provider Classic\n id 1\n value string x\nend\n"
                               "event\n provider Classic\n id 257\n qualifiers 49152\n"
                               " value string %%1\nend\n"
                               "event\n provider NoParameters\n id 257\n qualifiers 49152\n"
                               " value string %%1\nend\n";
    std::istringstream in(events);
    // The text description is turned into events and a layout, then written as .evtx bytes to
    // saved.evtx in the root folder.
    const EvtxDescription description = parseEvtxDescription(in);
    const auto bytes = writeEvtxLog(description.events, description.layout);
    log = (root.path() / "saved.evtx").string();
    test::writeFile(log, bytes);
  }

  // Runs the tool in process with the default platform and requires exit status 0, printing the
  // error stream otherwise.
  std::vector<std::string> dump(std::vector<const char *> args) {
    const test::DumpToolRun run = test::runDumpTool(args);
    EXPECT_EQ(run.status, 0) << run.error;
    return run.lines;
  }

  // The tag "modern" goes into the temporary folder's name; the folder is removed with the
  // fixture.
  test::TempSystemFolder root{"modern"};
  std::string log;
};

TEST_F(DumpModernTextsTest, ManifestEventsGetTheirProvidersTexts) {
  const std::string rootArg = root.path().string();
  // --oldest-first keeps the lines in description order, so line i matches expected[i].
  const auto lines =
      dump({"--root", rootArg.c_str(), "--evt", log.c_str(), "--oldest-first", "--utc"});
  // Asserted rather than expected, so the loop below never indexes past the seven entries of
  // expected.
  ASSERT_EQ(lines.size(), 7u);
  struct Expected {
    const char *what;
    const char *description;
    const char *category;
  } expected[] = {
      {"version 1, typed value", "The connection to host was opened on port 443.", "Connection"},
      {"version 0, a parameter reference", "The connection to Disk was opened.", "Connection"},
      {"a version the manifest lacks", "unknown version", "0"},
      {"a publisher whose module is missing", "module missing", "0"},
      {"a classic source", "Disk", "0"},
      {"a classic source's parameter reference", "Only in English: Disk", "0"},
      {"a classic source without parameter modules", "Only in English: %%1", "0"},
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(expected[i].what);
    EXPECT_EQ(test::jsonField(lines[i], "Description"), expected[i].description) << lines[i];
    EXPECT_EQ(test::jsonField(lines[i], "Category"), expected[i].category) << lines[i];
  }
  // Without the texts, every event shows its inserts.
  const auto bare = dump(
      {"--root", rootArg.c_str(), "--evt", log.c_str(), "--oldest-first", "--utc", "--no-expand"});
  // With --no-expand, a description is the event's inserts joined by \r, and %%1 is left as it
  // stands.
  ASSERT_EQ(bare.size(), 7u);
  EXPECT_EQ(test::jsonField(bare[0], "Description"), "host\r443");
  EXPECT_EQ(test::jsonField(bare[1], "Description"), "%%1");
}

// A module whose manifest is damaged gives the classic fallback: the events show their inserts.
TEST_F(DumpModernTextsTest, ADamagedManifestGivesTheInsertStrings) {
  // The module SetUp copied into this test's System32.
  const auto module = root.system32() / "quillnet.dll";
  std::string bytes;
  {
    std::ifstream in(module, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Only the first "CRIM" in the module's bytes is changed; the assert stops the test if there is
  // none.
  const std::size_t crim = bytes.find("CRIM");
  ASSERT_NE(crim, std::string::npos);
  // The provider count far beyond the resource.
  bytes[crim + 15] = '\x7F';
  // Overwrites the module in place before the tool reads it.
  test::writeFile(module, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  const std::string rootArg = root.path().string();
  const auto lines =
      dump({"--root", rootArg.c_str(), "--evt", log.c_str(), "--oldest-first", "--utc"});
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(test::jsonField(lines[0], "Description"), "host\r443");
  // Without a usable manifest, the category is the raw task number instead of "Connection".
  EXPECT_EQ(test::jsonField(lines[0], "Category"), "1");
  EXPECT_EQ(test::jsonField(lines[1], "Description"), "%%1");
  EXPECT_EQ(test::jsonField(lines[4], "Description"), "Disk");
}

} // namespace
} // namespace quillmark
