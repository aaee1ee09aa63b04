// Account names from LookupAccountSidW, compared with the offline layer's well-known accounts.
#include "platform/win32/Win32AccountLookup.h"

#include "platform/ErrorCodes.h"
#include "platform/offline/OfflineAccountLookup.h"
#include "platform/win32/WideText.h"

#include "SidBytes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>
#include <windows.h>

namespace quillmark {
namespace {

// The outcome of one lookup; name and domain are filled only when found is true.
struct Answer {
  bool found = false;
  std::u16string name;
  std::u16string domain;
  SidNameUse use = SidNameUse::Unknown;
  std::uint32_t error = 0;
};

// Passes 4096-char buffers with their sizes by reference. On success, the counts the lookup writes
// back are used as string lengths, so the strings carry no terminator.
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
  // On success GetComputerNameW sets size to the length without the NUL; its result is not checked
  // here.
  GetComputerNameW(name, &size);
  return win32::fromWide(name, size);
}

std::string narrow(const std::u16string &text) {
  // Narrows by truncating each unit, which is exact for ASCII names only. It is used for messages
  // and comparisons.
  return std::string(text.begin(), text.end());
}

TEST(Win32AccountLookup, LocalSystemIsSystemOfNtAuthority) {
  Win32AccountLookup lookup;
  const auto sid = sidBytes(5, {18});
  // Both an empty system name and this computer's own name must resolve locally.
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
  const auto sid = sidBytes(5, {18});
  char16_t name[2];
  char16_t domain[2];
  std::uint32_t nameChars = 2;
  std::uint32_t domainChars = 2;
  SidNameUse use{};
  std::uint32_t error = 0;
  // Two-character buffers hold neither name, so the lookup fails with insufficient-buffer and
  // writes back the sizes it needs.
  EXPECT_FALSE(lookup.lookupAccountSid(u"", sid, name, nameChars, domain, domainChars, use, error));
  EXPECT_EQ(error, kErrorInsufficientBuffer);
  // Windows counts the NUL in the sizes it asks for; Wine 8 leaves it out.
  const std::uint32_t nul = test::underWine() ? 0 : 1;
  EXPECT_EQ(nameChars, 6u + nul);    // "SYSTEM"
  EXPECT_EQ(domainChars, 12u + nul); // "NT AUTHORITY"
}

TEST(Win32AccountLookup, UnknownDomainAccountIsNotMapped) {
  Win32AccountLookup lookup;
  // An account SID that this machine cannot map must fail with none-mapped, not with some other
  // error.
  const auto sid = sidBytes(5, {21, 1111111111, 2222222222, 3333333333, 4242});
  const Answer answer = ask(lookup, u"", sid);
  EXPECT_FALSE(answer.found);
  EXPECT_EQ(answer.error, kErrorNoneMapped);
}

// Where the offline layer knows a well-known account, it names it as the system does.
TEST(Win32AccountLookup, OfflineWellKnownAccountsMatchTheSystem) {
  // Only SIDs that both lookups name are compared. Names known only to the offline layer are
  // reported, not failed, since systems differ in which accounts they know.
  Win32AccountLookup system;
  OfflineAccountLookup offline;
  // The well-known SIDs of every authority: world, local, creator, NT (with its BUILTIN
  // aliases and service accounts) and mandatory labels.
  const std::vector<std::pair<std::uint64_t, std::vector<std::uint32_t>>> wellKnown = {
      {0, {0}},       {1, {0}},       {2, {0}},       {2, {1}},       {3, {0}},
      {3, {1}},       {3, {2}},       {3, {3}},       {3, {4}},       {5, {1}},
      {5, {2}},       {5, {3}},       {5, {4}},       {5, {6}},       {5, {7}},
      {5, {8}},       {5, {9}},       {5, {10}},      {5, {11}},      {5, {12}},
      {5, {13}},      {5, {14}},      {5, {15}},      {5, {17}},      {5, {18}},
      {5, {19}},      {5, {20}},      {5, {32}},      {5, {32, 544}}, {5, {32, 545}},
      {5, {32, 546}}, {5, {32, 547}}, {5, {32, 548}}, {5, {32, 549}}, {5, {32, 550}},
      {5, {32, 551}}, {5, {32, 552}}, {5, {32, 554}}, {5, {32, 555}}, {5, {32, 556}},
      {5, {32, 558}}, {5, {32, 559}}, {5, {32, 560}}, {5, {32, 562}}, {5, {32, 568}},
      {5, {32, 569}}, {5, {32, 573}}, {5, {32, 574}}, {5, {80, 0}},   {16, {4096}},
      {16, {8192}},   {16, {12288}},  {16, {16384}},
  };
  std::vector<std::vector<std::uint8_t>> sids;
  for (const auto &[authority, subs] : wellKnown)
    sids.push_back(sidBytes(authority, subs));
  int compared = 0;
  std::string unknownToTheSystem;
  for (const auto &sid : sids) {
    const Answer fromSystem = ask(system, u"", sid);
    const Answer fromOffline = ask(offline, u"", sid);
    // Collected for the printed report only.
    if (!fromSystem.found && fromOffline.found)
      unknownToTheSystem.append(" ").append(narrow(fromOffline.name)).append(";");
    if (!fromSystem.found || !fromOffline.found)
      continue;
    ++compared;
    // Wine 8 calls BUILTIN\Replicator "Replicators"; Windows and the offline layer do not.
    if (test::underWine() && sid == sidBytes(5, {32, 552})) {
      EXPECT_EQ(narrow(fromSystem.name), "Replicators");
      continue;
    }
    EXPECT_EQ(narrow(fromOffline.name), narrow(fromSystem.name));
    EXPECT_EQ(narrow(fromOffline.domain), narrow(fromSystem.domain))
        << "account " << narrow(fromSystem.name);
    EXPECT_EQ(fromOffline.use, fromSystem.use) << "account " << narrow(fromSystem.name);
  }
  // Reports coverage without asserting it; the only bound on coverage is the check below.
  std::printf("account fidelity: %d of %zu well-known SIDs named by both; the system does not "
              "know:%s\n",
              compared, sids.size(), unknownToTheSystem.c_str());
  // Requires at least 20 matched SIDs, so a system that named almost none could not pass by
  // comparing nothing.
  EXPECT_GE(compared, 20);
}

} // namespace
} // namespace quillmark
