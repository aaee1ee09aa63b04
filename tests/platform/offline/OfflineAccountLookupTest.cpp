/*
 * Checks the offline account lookup, which answers lookupAccountSid without a live system. Each
 * well-known SID in the table comes back with a fixed name, domain and SidNameUse, and the error
 * is set to kErrorSuccess. A SID outside the table fails with kErrorNoneMapped. A known SID whose
 * name does not fit fails with kErrorInsufficientBuffer and writes back the sizes the buffers
 * would need.
 */
#include "platform/offline/OfflineAccountLookup.h"
#include "platform/ErrorCodes.h"

#include "SidBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillmark {
namespace {

TEST(OfflineAccountLookupTest, WellKnownSidsHaveTheirStandardNames) {
  OfflineAccountLookup accounts;
  const struct {
    std::vector<std::uint8_t> sid;
    std::u16string_view name;
    std::u16string_view domain;
    SidNameUse use;
  } cases[] = {
      {sidBytes(5, {18}), u"SYSTEM", u"NT AUTHORITY", SidNameUse::WellKnownGroup},
      {sidBytes(5, {19}), u"LOCAL SERVICE", u"NT AUTHORITY", SidNameUse::WellKnownGroup},
      {sidBytes(5, {20}), u"NETWORK SERVICE", u"NT AUTHORITY", SidNameUse::WellKnownGroup},
      {sidBytes(1, {0}), u"Everyone", u"", SidNameUse::WellKnownGroup},
      {sidBytes(5, {32, 544}), u"Administrators", u"BUILTIN", SidNameUse::Alias},
      {sidBytes(5, {32, 545}), u"Users", u"BUILTIN", SidNameUse::Alias},
      {sidBytes(5, {11}), u"Authenticated Users", u"NT AUTHORITY", SidNameUse::WellKnownGroup},
  };
  for (const auto &c : cases) {
    char16_t name[64];
    char16_t domain[64];
    std::uint32_t nameChars = 64;
    std::uint32_t domainChars = 64;
    SidNameUse use{};
    // Preset to a value the lookup never reports, so the check at the end shows that success
    // really wrote kErrorSuccess.
    std::uint32_t error = 99;
    // The first argument is the system name; this test passes "WKS", and the next test passes an
    // empty name.
    ASSERT_TRUE(
        accounts.lookupAccountSid(u"WKS", c.sid, name, nameChars, domain, domainChars, use, error));
    EXPECT_EQ(std::u16string(name), c.name);
    // On success the count written back is the name's length without its terminator, e.g. 6 for
    // "SYSTEM".
    EXPECT_EQ(nameChars, c.name.size());
    EXPECT_EQ(std::u16string(domain), c.domain);
    EXPECT_EQ(use, c.use);
    EXPECT_EQ(error, kErrorSuccess);
  }
}

TEST(OfflineAccountLookupTest, OtherSidsAreNotFoundAndShortBuffersTellTheSize) {
  OfflineAccountLookup accounts;
  char16_t name[4];
  char16_t domain[64];
  std::uint32_t nameChars = 4;
  std::uint32_t domainChars = 64;
  SidNameUse use{};
  std::uint32_t error = 0;
  // The sidBytes arguments differ from every entry in the table above, so this SID is one the
  // lookup does not know.
  const auto user = sidBytes(5, {21, 1, 2, 3, 1001});
  EXPECT_FALSE(
      accounts.lookupAccountSid(u"", user, name, nameChars, domain, domainChars, use, error));
  EXPECT_EQ(error, kErrorNoneMapped);
  EXPECT_FALSE(accounts.lookupAccountSid(u"", sidBytes(5, {18}), name, nameChars, domain,
                                         domainChars, use, error));
  EXPECT_EQ(error, kErrorInsufficientBuffer);
  // Sizes include the terminator: "SYSTEM" is 6 characters plus 1 gives 7, and "NT AUTHORITY" is
  // 12 plus 1 gives 13, even though the domain buffer was large enough.
  EXPECT_EQ(nameChars, 7u);
  EXPECT_EQ(domainChars, 13u);
}

} // namespace
} // namespace quillmark
