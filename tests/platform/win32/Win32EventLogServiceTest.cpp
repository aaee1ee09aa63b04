// The Windows event log service: what the reader relies on from OpenEventLogW and its friends.
#include "platform/win32/Win32EventLogService.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillmark {
namespace {

TEST(Win32EventLogService, UnknownLogNameStillOpensALog) {
  Win32EventLogService service;
  // "Applications" is not a standard log name, yet the open must succeed and leave lastError at 0.
  const EventLogHandle log = service.open(u"", u"Applications");
  ASSERT_NE(log, noEventLog) << "error " << service.lastError();
  EXPECT_EQ(service.lastError(), 0u);
  EXPECT_TRUE(service.close(log));
  EXPECT_EQ(service.lastError(), 0u);
}

TEST(Win32EventLogService, WineLogReadsEndAtOnce) {
  if (!test::underWine())
    GTEST_SKIP() << "Wine's event log is a stub; a real Application log holds records";
  Win32EventLogService service;
  const EventLogHandle log = service.open(u"", u"Application");
  ASSERT_NE(log, noEventLog);
  // The fill pattern and the seeded bytesRead of 12345 show that the service overwrote bytesRead
  // with 0 instead of leaving it alone.
  std::vector<std::uint8_t> buffer(65536, 0xAB);
  // Both backward and forward sequential reads must end at once with the end-of-file error.
  for (std::uint32_t flags : {eventlogSequentialRead | eventlogBackwardsRead,
                              eventlogSequentialRead | eventlogForwardsRead}) {
    std::uint32_t bytesRead = 12345;
    std::uint32_t bytesNeeded = 0;
    EXPECT_FALSE(service.read(log, flags, 0, buffer.data(),
                              static_cast<std::uint32_t>(buffer.size()), bytesRead, bytesNeeded));
    EXPECT_EQ(service.lastError(), kErrorHandleEof);
    EXPECT_EQ(bytesRead, 0u);
  }
  EXPECT_TRUE(service.close(log));
}

TEST(Win32EventLogService, UnreachableComputerGivesNoHandleAndAReason) {
  Win32EventLogService service;
  const EventLogHandle log = service.open(u"\\\\qm-no-such-host.invalid", u"Application");
  EXPECT_EQ(log, noEventLog);
  EXPECT_NE(service.lastError(), 0u);
}

TEST(Win32EventLogService, MissingBackupFileIsNotFound) {
  Win32EventLogService service;
  const EventLogHandle log = service.openBackup(u"C:\\qm-no-such-folder\\missing.evt");
  EXPECT_EQ(log, noEventLog);
  // Either code is accepted, because the folder itself is missing as well as the file.
  EXPECT_TRUE(service.lastError() == kErrorFileNotFound || service.lastError() == 3)
      << service.lastError();
}

} // namespace
} // namespace quillmark
