// Account names from LookupAccountSidW, compared with the offline layer's well-known accounts.
#include "platform/win32/Win32AccountLookup.h"

#include "platform/ErrorCodes.h"
#include "platform/offline/OfflineAccountLookup.h"
#include "platform/win32/WideText.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>
#include <windows.h>

namespace quillmark {
namespace {

std::vector<std::uint8_t> makeSid(std::uint64_t authority, std::vector<std::uint32_t> subs) {
  std::vector<std::uint8_t> sid{1, static_cast<std::uint8_t>(subs.size())};
  for (int shift = 40; shift >= 0; shift -= 8)
    sid.push_back(static_cast<std::uint8_t>(authority >> shift));
  for (std::uint32_t s : subs)
    for (int shift = 0; shift < 32; shift += 8)
      sid.push_back(static_cast<std::uint8_t>(s >> shift));
  return sid;
}

struct Answer {
  bool found = false;
  std::u16string name;
  std::u16string domain;
  SidNameUse use = SidNameUse::Unknown;
  std::uint32_t error = 0;
};

Answer ask(AccountLookup &lookup, const std::u16string &system, std::span<const std::uint8_t> sid) {
  char16_t name[4096];
  char16_t domain[4096];
  std::uint32_t nameChars = 4096;
  std::uint32_t domainChars = 4096;
  Answer answer;
  answer.found = lookup.lookupAccountSid(system, sid, name, nameChars, domain, domainChars,
                                         answer.use, answer.error);
  if (answer.found) {
    answer.name.assign(name, nameChars);
    answer.domain.assign(domain, domainChars);
  }
  return answer;
}

std::u16string localComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  GetComputerNameW(name, &size);
  return win32::fromWide(name, size);
}

std::string narrow(const std::u16string &text) {
  return std::string(text.begin(), text.end());
}

TEST(Win32AccountLookup, LocalSystemIsSystemOfNtAuthority) {
  Win32AccountLookup lookup;
  const auto sid = makeSid(5, {18});
  for (const std::u16string &system : {std::u16string(), localComputerName()}) {
    const Answer answer = ask(lookup, system, sid);
    ASSERT_TRUE(answer.found) << "error " << answer.error;
    EXPECT_EQ(answer.name, u"SYSTEM");
    EXPECT_EQ(answer.domain, u"NT AUTHORITY");
    EXPECT_EQ(answer.use, SidNameUse::WellKnownGroup);
  }
}

TEST(Win32AccountLookup, SmallBuffersTellTheSizesNeeded) {
  Win32AccountLookup lookup;
  const auto sid = makeSid(5, {18});
  char16_t name[2];
  char16_t domain[2];
  std::uint32_t nameChars = 2;
  std::uint32_t domainChars = 2;
  SidNameUse use{};
  std::uint32_t error = 0;
  EXPECT_FALSE(lookup.lookupAccountSid(u"", sid, name, nameChars, domain, domainChars, use, error));
  EXPECT_EQ(error, kErrorInsufficientBuffer);
  // Windows counts the NUL in the sizes it asks for; Wine 8 leaves it out.
  const std::uint32_t nul = test::underWine() ? 0 : 1;
  EXPECT_EQ(nameChars, 6u + nul);    // "SYSTEM"
  EXPECT_EQ(domainChars, 12u + nul); // "NT AUTHORITY"
}

TEST(Win32AccountLookup, UnknownDomainAccountIsNotMapped) {
  Win32AccountLookup lookup;
  const auto sid = makeSid(5, {21, 1111111111, 2222222222, 3333333333, 4242});
  const Answer answer = ask(lookup, u"", sid);
  EXPECT_FALSE(answer.found);
  EXPECT_EQ(answer.error, kErrorNoneMapped);
}

// Where the offline layer knows a well-known account, it names it as the system does.
TEST(Win32AccountLookup, OfflineWellKnownAccountsMatchTheSystem) {
  Win32AccountLookup system;
  OfflineAccountLookup offline;
  const std::vector<std::vector<std::uint32_t>> ntAuthority = {
      {1}, {2}, {3}, {4}, {6}, {7}, {11}, {18}, {19}, {20}, {32, 544}, {32, 545}, {32, 546}};
  std::vector<std::vector<std::uint8_t>> sids;
  for (const auto &subs : ntAuthority)
    sids.push_back(makeSid(5, subs));
  sids.push_back(makeSid(1, {0}));
  sids.push_back(makeSid(3, {0}));
  int compared = 0;
  for (const auto &sid : sids) {
    const Answer fromSystem = ask(system, u"", sid);
    const Answer fromOffline = ask(offline, u"", sid);
    if (!fromSystem.found || !fromOffline.found)
      continue;
    ++compared;
    EXPECT_EQ(narrow(fromOffline.name), narrow(fromSystem.name));
    EXPECT_EQ(narrow(fromOffline.domain), narrow(fromSystem.domain))
        << "account " << narrow(fromSystem.name);
    EXPECT_EQ(fromOffline.use, fromSystem.use) << "account " << narrow(fromSystem.name);
  }
  EXPECT_GE(compared, 5);
}

} // namespace
} // namespace quillmark
