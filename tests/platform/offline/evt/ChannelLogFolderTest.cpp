// The channel log folder: channel names to file names and back, the folder's listing and the
// file of one channel.
#include "platform/offline/evt/ChannelLogFolder.h"

#include "TestSupport.h"
#include "platform/Utf.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

TEST(ChannelLogFolderTest, FileNamesAndChannelNamesMapBothWays) {
  struct Case {
    const char16_t *file;
    const char16_t *channel;
  };
  const Case cases[] = {
      {u"Microsoft-Windows-Sysmon%4Operational.evtx", u"Microsoft-Windows-Sysmon/Operational"},
      {u"Application.evtx", u"Application"},
      {u"Windows PowerShell.evtx", u"Windows PowerShell"},
      {u"A%4B%4C.evtx", u"A/B/C"},
      {u"Odd%41%25.evtx", u"Odd/1%25"}, // only "%4" stands for something
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ChannelLogFolder::channelOfFile(c.file), c.channel) << utf16ToUtf8(c.file);
    EXPECT_EQ(ChannelLogFolder::fileOfChannel(c.channel), c.file) << utf16ToUtf8(c.channel);
  }
  // The extension in any case; anything else is no channel log.
  EXPECT_EQ(ChannelLogFolder::channelOfFile(u"Setup.EVTX"), u"Setup");
  for (const char16_t *notLog : {u".evtx", u"Setup.evt", u"Setup.evtx.bak", u"evtx", u""})
    EXPECT_EQ(ChannelLogFolder::channelOfFile(notLog), u"") << utf16ToUtf8(notLog);
  // Names no file of the folder can carry.
  for (const char16_t *bad : {u"", u".", u"..", u"a\\b", u"a:b", u"a|b", u"tab\there"})
    EXPECT_EQ(ChannelLogFolder::fileOfChannel(bad), u"") << utf16ToUtf8(bad);
}

class ChannelLogFolderListingTest : public ::testing::Test {
protected:
  ChannelLogFolderListingTest() {
    // The folder's components in other letter cases than the system writes them.
    const auto logs = root.path() / "system32" / "WINEVT" / "logs";
    for (const char *name : {"Setup.evtx", "Microsoft-Windows-Sysmon%4Operational.evtx",
                             "application.EVTX", "notes.txt", "Broken.evt"})
      root.write(logs / name, "x");
    std::filesystem::create_directories(logs / "Folder.evtx");
  }
  test::TempFolder root{"channels"};
};

TEST_F(ChannelLogFolderListingTest, ListsEveryEvtxFileByChannelNameInNameOrder) {
  const ChannelLogFolder folder{WindowsPathMapper(root.path())};
  // The folder's names as the disk has them; Windows' own lookups ignore case, so there the
  // names asked for come back.
#ifdef _WIN32
  const std::u16string at = u"System32/winevt/Logs/";
#else
  const std::u16string at = u"system32/WINEVT/logs/";
#endif
  const std::vector<ChannelLogFile> expected = {
      {u"application", at + u"application.EVTX"},
      {u"Microsoft-Windows-Sysmon/Operational", at + u"Microsoft-Windows-Sysmon%4Operational.evtx"},
      {u"Setup", at + u"Setup.evtx"},
  };
  EXPECT_EQ(folder.list(), expected);
}

TEST_F(ChannelLogFolderListingTest, FindsAChannelsFileWithoutRegardToCase) {
  const ChannelLogFolder folder{WindowsPathMapper(root.path())};
  const auto sysmon = folder.find(u"microsoft-windows-sysmon/operational");
  ASSERT_TRUE(sysmon.has_value());
  EXPECT_TRUE(std::filesystem::equivalent(
      *sysmon, root.path() / "system32/WINEVT/logs/Microsoft-Windows-Sysmon%4Operational.evtx"));
  EXPECT_TRUE(folder.find(u"APPLICATION").has_value());
  for (const char16_t *absent : {u"Folder", u"notes", u"Broken", u"Missing", u"..", u""})
    EXPECT_FALSE(folder.find(absent).has_value()) << utf16ToUtf8(absent);
}

TEST(ChannelLogFolderTest, ASystemWithoutTheFolderHasNoChannels) {
  test::TempFolder root("no-channels");
  root.write("System32/config/SYSTEM.reg", "");
  const ChannelLogFolder folder{WindowsPathMapper(root.path())};
  EXPECT_FALSE(folder.folder().has_value());
  EXPECT_TRUE(folder.list().empty());
  EXPECT_FALSE(folder.find(u"Application").has_value());
}

#ifndef _WIN32
// A file of the folder that is a link out of the system folder is neither listed nor found.
TEST(ChannelLogFolderTest, ALinkLeadingOutOfTheRootIsNotAChannel) {
  test::TempFolder outside("channels-outside");
  test::TempFolder root("channels-link");
  const auto target = outside.write("Secret.evtx", "x");
  root.write("System32/winevt/Logs/Inside.evtx", "x");
  std::filesystem::create_symlink(target, root.path() / "System32/winevt/Logs/Secret.evtx");
  const ChannelLogFolder folder{WindowsPathMapper(root.path())};
  const std::vector<ChannelLogFile> expected = {{u"Inside", u"System32/winevt/Logs/Inside.evtx"}};
  EXPECT_EQ(folder.list(), expected);
  EXPECT_FALSE(folder.find(u"Secret").has_value());
}
#endif

} // namespace
} // namespace quillmark
