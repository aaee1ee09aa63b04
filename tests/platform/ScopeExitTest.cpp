// The scope cleanup: it runs once on every way out of a scope, never after release, and a cleanup
// that fails while another failure unwinds never hides that failure nor ends the program.
#include "platform/ScopeExit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace quillmark {
namespace {

TEST(ScopeExitTest, CleanupRunsOnceOnTheNormalPathAndOnAThrowButNotAfterRelease) {
  struct Case {
    const char *name;
    bool fail;
    bool release;
    int runs;
  };
  const Case cases[] = {
      {"normal exit", false, false, 1},
      {"exit by exception", true, false, 1},
      {"released, normal exit", false, true, 0},
      {"released, exit by exception", true, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int runs = 0;
    try {
      ScopeExit cleanup([&] { ++runs; });
      if (c.release)
        cleanup.release();
      if (c.fail)
        throw std::runtime_error("work failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(runs, c.runs);
  }
}

TEST(ScopeExitTest, CleanupsRunInReverseOrderOfTheirScopes) {
  std::string order;
  {
    ScopeExit outer([&] { order += "outer;"; });
    ScopeExit inner([&] { order += "inner;"; });
  }
  EXPECT_EQ(order, "inner;outer;");
}

TEST(ScopeExitTest, AFailingCleanupDuringAnotherFailureLeavesTheFirstFailureToTheCaller) {
  std::string caught;
  try {
    ScopeExit cleanup([] { throw std::logic_error("cleanup failed"); });
    throw std::runtime_error("work failed");
  } catch (const std::exception &error) {
    caught = error.what();
  }
  EXPECT_EQ(caught, "work failed");
}

TEST(ScopeExitTest, AFailingCleanupOnTheNormalPathReachesTheCaller) {
  EXPECT_THROW({ ScopeExit cleanup([] { throw std::logic_error("cleanup failed"); }); },
               std::logic_error);
}

TEST(ScopeExitTest, ACleanupInsideACatchBlockStillRunsNormally) {
  // While a handled exception is alive std::uncaught_exceptions() is 0 again; a scope opened in
  // the handler must treat its own exit as normal.
  bool ran = false;
  try {
    throw std::runtime_error("first");
  } catch (const std::runtime_error &) {
    ScopeExit cleanup([&] { ran = true; });
  }
  EXPECT_TRUE(ran);
}

} // namespace
} // namespace quillmark
