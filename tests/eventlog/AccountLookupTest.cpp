/*
 * Tests ResolveAccountName against a fake account service that counts lookups and records the
 * computer each lookup is made on. A shared AccountCache answers repeat calls for a SID whether or
 * not the first lookup found a name. Cache entries are keyed by SID text regardless of case. A SID
 * that is not found leaves the caller's SID text as the user name, with an empty domain.
 */
#include "eventlog/AccountLookup.h"

#include "FakePlatform.h"
#include "SidBytes.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::FakePlatform;

// S-1-5-21-rid.
std::vector<std::uint8_t> userSid(std::uint32_t rid) {
  return sidBytes(5, {21, rid});
}

struct Names {
  std::u16string user;
  std::u16string domain;
};

Names resolve(FakePlatform &fake, AccountCache &cache, std::uint32_t rid,
              const std::u16string &sidText) {
  // The user name starts as the SID text, which is what remains when no name is found.
  Names names{sidText, u""};
  ResolveAccountName(fake.platform, userSid(rid), sidText, u"WKS-LOGGER", cache, names.user,
                     names.domain);
  return names;
}

TEST(AccountLookupTest, EachSidIsLookedUpOncePerCacheOnTheLoggingComputer) {
  FakePlatform fake;
  fake.accounts.accounts[1001] = {u"alice", u"CORP"};
  AccountCache cache;
  for (int round = 0; round < 2; ++round) {
    const Names names = resolve(fake, cache, 1001, u"S-1-5-21-1001");
    EXPECT_EQ(names.user, u"alice");
    EXPECT_EQ(names.domain, u"CORP");
  }
  EXPECT_EQ(fake.accounts.lookups, 1);
  // The lookup is made on the computer that logged the event, passed in as "WKS-LOGGER".
  EXPECT_EQ(fake.accounts.systemNames, std::vector<std::u16string>{u"WKS-LOGGER"});
  EXPECT_EQ(cache, AccountCache{u"S-1-5-21-1001=CORP\\alice"});
}

TEST(AccountLookupTest, AnUnknownSidKeepsItsTextAndIsNotAskedAgain) {
  FakePlatform fake;
  AccountCache cache;
  for (int round = 0; round < 2; ++round) {
    const Names names = resolve(fake, cache, 7, u"S-1-5-21-7");
    EXPECT_EQ(names.user, u"S-1-5-21-7");
    EXPECT_EQ(names.domain, u"");
  }
  EXPECT_EQ(fake.accounts.lookups, 1);
  // An unfound SID is cached with nothing after the '=', which is what stops the second lookup.
  EXPECT_EQ(cache, AccountCache{u"S-1-5-21-7="});
  // Without an account service nothing resolves either.
  Platform none;
  std::u16string user = u"S-1-5-21-8";
  std::u16string domain;
  // Here the same string serves as both the SID text and the user output.
  ResolveAccountName(none, userSid(8), user, u"", cache, user, domain);
  EXPECT_EQ(user, u"S-1-5-21-8");
}

TEST(AccountLookupTest, ACachedLongNameComesBackWhole) {
  FakePlatform fake;
  const std::u16string longName(300, u'n');
  fake.accounts.accounts[5] = {longName, u"D"};
  AccountCache cache;
  EXPECT_EQ(resolve(fake, cache, 5, u"S-1-5-21-5").user, longName);
  EXPECT_EQ(resolve(fake, cache, 5, u"S-1-5-21-5").user, longName);
}

TEST(AccountLookupTest, SidTextsDifferingInCaseShareOneEntry) {
  FakePlatform fake;
  fake.accounts.accounts[9] = {u"bob", u"D"};
  AccountCache cache;
  resolve(fake, cache, 9, u"S-1-5-21-9");
  EXPECT_EQ(resolve(fake, cache, 9, u"s-1-5-21-9").user, u"bob");
  EXPECT_EQ(fake.accounts.lookups, 1);
  // Both spellings resolve through a single entry.
  EXPECT_EQ(cache.size(), 1u);
}

} // namespace
} // namespace quillmark
