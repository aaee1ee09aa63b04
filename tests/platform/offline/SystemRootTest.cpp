// Where the offline system folder is taken from.
#include "platform/offline/SystemRoot.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

// The variable is set only for the scope of this test, and offlineSystemRoot returns its value as
// the path unchanged.
TEST(SystemRootTest, EnvironmentVariableWinsOverTheBundledSample) {
  test::ScopedEnv root("QUILLMARK_SYSTEM_ROOT", "/some/where/else");
  EXPECT_EQ(offlineSystemRoot(), std::filesystem::path("/some/where/else"));
}

TEST(SystemRootTest, WithoutTheVariableTheBundledSampleIsUsed) {
  // Passing nullptr leaves the variable unset for the test's scope.
  test::ScopedEnv root("QUILLMARK_SYSTEM_ROOT", nullptr);
  const std::filesystem::path expected = QM_SAMPLE_ROOT_FOR_TESTS;
  std::error_code ec;
  // The sample root is produced by the build, so when it is absent the test is skipped rather than
  // failed.
  if (!std::filesystem::is_directory(expected, ec))
    GTEST_SKIP() << "sample root not generated";
  EXPECT_EQ(offlineSystemRoot(), expected);
  EXPECT_EQ(offlineSystemRoot(), bundledSampleRoot());
}

} // namespace
} // namespace quillmark
