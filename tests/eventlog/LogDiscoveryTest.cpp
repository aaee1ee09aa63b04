// Discovery of the registered logs and the target computer of the reader.
#include "eventlog/EventLogReader.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

TEST(LogDiscoveryTest, WithoutARegistryTheStandardLogsAreListed) {
  Platform none;
  TEventLog reader(false, none);
  ASSERT_EQ(reader.ContainerCount(), 3u);
  EXPECT_EQ(reader.GetCont(0), (TLogContainer{u"Application", u""}));
  EXPECT_EQ(reader.GetCont(1), (TLogContainer{u"Security", u""}));
  EXPECT_EQ(reader.GetCont(2), (TLogContainer{u"System", u""}));
  EXPECT_EQ(reader.DiscoverContainers(), 0);
  EXPECT_EQ(reader.ContainerCount(), 3u); // rebuilt, not appended
}

TEST(LogDiscoveryTest, NoContainersLeavesTheListEmpty) {
  Platform none;
  TEventLog reader(true, none);
  EXPECT_EQ(reader.ContainerCount(), 0u);
  EXPECT_EQ(reader.RegistryConnection(), 0u);
}

TEST(LogDiscoveryTest, MachineIsStoredAsGiven) {
  Platform none;
  TEventLog reader(true, none);
  for (const char16_t *name : {u"HostA", u"hosta", u"\\\\HostB", u""}) {
    reader.SetMachine(name);
    EXPECT_EQ(reader.Machine(), name);
  }
}

} // namespace
} // namespace quillmark
