/*
 * Names the well-known security identifiers from a fixed table. lookupAccountSid checks the binary
 * SID, rebuilds its identifier authority and sub-authorities, and compares them with each table
 * entry. On a match, it copies the name and domain into the caller's buffers or reports the sizes
 * it needs. An unknown SID fails with kErrorNoneMapped.
 */
#include "OfflineAccountLookup.h"

#include "../ErrorCodes.h"
#include "../LittleEndian.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace quillmark {

namespace {

// One table row; a SID matches only when its authority is equal and its sub-authority list has the
// same values in the same order.
struct WellKnownAccount {
  std::uint64_t authority;
  std::vector<std::uint32_t> subAuthorities;
  std::u16string_view name;
  std::u16string_view domain;
  SidNameUse use;
};

// The table is built once on first call and kept for the life of the process; its views point at
// string literals.
const std::vector<WellKnownAccount> &wellKnownAccounts() {
  constexpr auto kGroup = SidNameUse::WellKnownGroup;
  constexpr auto kAlias = SidNameUse::Alias;
  static const std::vector<WellKnownAccount> accounts = {
      {0, {0}, u"NULL SID", u"", kGroup},
      {1, {0}, u"Everyone", u"", kGroup},
      {2, {0}, u"LOCAL", u"", kGroup},
      {2, {1}, u"CONSOLE LOGON", u"", kGroup},
      {3, {0}, u"CREATOR OWNER", u"", kGroup},
      {3, {1}, u"CREATOR GROUP", u"", kGroup},
      {3, {2}, u"CREATOR OWNER SERVER", u"", kGroup},
      {3, {3}, u"CREATOR GROUP SERVER", u"", kGroup},
      {3, {4}, u"OWNER RIGHTS", u"", kGroup},
      {5, {1}, u"DIALUP", u"NT AUTHORITY", kGroup},
      {5, {2}, u"NETWORK", u"NT AUTHORITY", kGroup},
      {5, {3}, u"BATCH", u"NT AUTHORITY", kGroup},
      {5, {4}, u"INTERACTIVE", u"NT AUTHORITY", kGroup},
      {5, {6}, u"SERVICE", u"NT AUTHORITY", kGroup},
      {5, {7}, u"ANONYMOUS LOGON", u"NT AUTHORITY", kGroup},
      {5, {8}, u"PROXY", u"NT AUTHORITY", kGroup},
      {5, {9}, u"ENTERPRISE DOMAIN CONTROLLERS", u"NT AUTHORITY", kGroup},
      {5, {10}, u"SELF", u"NT AUTHORITY", kGroup},
      {5, {11}, u"Authenticated Users", u"NT AUTHORITY", kGroup},
      {5, {12}, u"RESTRICTED", u"NT AUTHORITY", kGroup},
      {5, {13}, u"TERMINAL SERVER USER", u"NT AUTHORITY", kGroup},
      {5, {14}, u"REMOTE INTERACTIVE LOGON", u"NT AUTHORITY", kGroup},
      {5, {15}, u"This Organization", u"NT AUTHORITY", kGroup},
      {5, {17}, u"IUSR", u"NT AUTHORITY", kGroup},
      {5, {18}, u"SYSTEM", u"NT AUTHORITY", kGroup},
      {5, {19}, u"LOCAL SERVICE", u"NT AUTHORITY", kGroup},
      {5, {20}, u"NETWORK SERVICE", u"NT AUTHORITY", kGroup},
      {5, {32}, u"BUILTIN", u"BUILTIN", SidNameUse::Domain},
      {5, {32, 544}, u"Administrators", u"BUILTIN", kAlias},
      {5, {32, 545}, u"Users", u"BUILTIN", kAlias},
      {5, {32, 546}, u"Guests", u"BUILTIN", kAlias},
      {5, {32, 547}, u"Power Users", u"BUILTIN", kAlias},
      {5, {32, 548}, u"Account Operators", u"BUILTIN", kAlias},
      {5, {32, 549}, u"Server Operators", u"BUILTIN", kAlias},
      {5, {32, 550}, u"Print Operators", u"BUILTIN", kAlias},
      {5, {32, 551}, u"Backup Operators", u"BUILTIN", kAlias},
      {5, {32, 552}, u"Replicator", u"BUILTIN", kAlias},
      {5, {32, 554}, u"Pre-Windows 2000 Compatible Access", u"BUILTIN", kAlias},
      {5, {32, 555}, u"Remote Desktop Users", u"BUILTIN", kAlias},
      {5, {32, 556}, u"Network Configuration Operators", u"BUILTIN", kAlias},
      {5, {32, 558}, u"Performance Monitor Users", u"BUILTIN", kAlias},
      {5, {32, 559}, u"Performance Log Users", u"BUILTIN", kAlias},
      {5, {32, 560}, u"Windows Authorization Access Group", u"BUILTIN", kAlias},
      {5, {32, 562}, u"Distributed COM Users", u"BUILTIN", kAlias},
      {5, {32, 568}, u"IIS_IUSRS", u"BUILTIN", kAlias},
      {5, {32, 569}, u"Cryptographic Operators", u"BUILTIN", kAlias},
      {5, {32, 573}, u"Event Log Readers", u"BUILTIN", kAlias},
      {5, {32, 574}, u"Certificate Service DCOM Access", u"BUILTIN", kAlias},
      {5, {80, 0}, u"ALL SERVICES", u"NT SERVICE", kGroup},
      {16, {4096}, u"Low Mandatory Level", u"Mandatory Label", SidNameUse::Label},
      {16, {8192}, u"Medium Mandatory Level", u"Mandatory Label", SidNameUse::Label},
      {16, {12288}, u"High Mandatory Level", u"Mandatory Label", SidNameUse::Label},
      {16, {16384}, u"System Mandatory Level", u"Mandatory Label", SidNameUse::Label},
  };
  return accounts;
}

} // namespace

bool OfflineAccountLookup::lookupAccountSid(const std::u16string &,
                                            std::span<const std::uint8_t> sid, char16_t *name,
                                            std::uint32_t &nameChars, char16_t *domain,
                                            std::uint32_t &domainChars, SidNameUse &use,
                                            std::uint32_t &error) {
  // Rejects input shorter than 8 bytes, a first byte other than 1, a count above 15, or fewer than
  // 8 + 4 * count bytes. With 2 sub-authorities, at least 16 bytes are needed.
  if (sid.size() < 8 || sid[0] != 1 || sid[1] > 15 || sid.size() < 8u + 4u * sid[1]) {
    error = kErrorInvalidParameter;
    return false;
  }
  // Bytes 2 to 7 are read most significant first into a 48-bit value; bytes 00 00 00 00 00 05 give
  // 5.
  std::uint64_t authority = 0;
  for (std::size_t i = 2; i < 8; ++i) {
    authority = (authority << 8) | sid[i];
  }
  std::vector<std::uint32_t> subAuthorities;
  // Unlike the authority, each sub-authority is read little-endian, four bytes apiece, starting at
  // byte 8.
  for (std::size_t i = 0; i < sid[1]; ++i) {
    const std::size_t at = 8 + 4 * i;
    subAuthorities.push_back(le::u32(sid.data() + at));
  }
  for (const auto &account : wellKnownAccounts()) {
    if (account.authority != authority || account.subAuthorities != subAuthorities) {
      continue;
    }
    // Both buffers must be present and hold the text plus a terminator, or nothing is copied.
    if (account.name.size() + 1 > nameChars || account.domain.size() + 1 > domainChars ||
        name == nullptr || domain == nullptr) {
      // Counts returned on this path include the terminator; for "SYSTEM" and "NT AUTHORITY" they
      // are 7 and 13.
      nameChars = static_cast<std::uint32_t>(account.name.size() + 1);
      domainChars = static_cast<std::uint32_t>(account.domain.size() + 1);
      error = kErrorInsufficientBuffer;
      return false;
    }
    std::memcpy(name, account.name.data(), account.name.size() * sizeof(char16_t));
    name[account.name.size()] = 0;
    std::memcpy(domain, account.domain.data(), account.domain.size() * sizeof(char16_t));
    domain[account.domain.size()] = 0;
    // On success the counts exclude the terminator, so "SYSTEM" reports 6, one less than the size
    // the failure path asks for.
    nameChars = static_cast<std::uint32_t>(account.name.size());
    domainChars = static_cast<std::uint32_t>(account.domain.size());
    use = account.use;
    error = kErrorSuccess;
    return true;
  }
  // Reached when no row matches, including SIDs well formed but outside the table.
  error = kErrorNoneMapped;
  return false;
}

} // namespace quillmark
