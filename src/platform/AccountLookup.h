// Account names of security identifiers, in the shape of LookupAccountSidW.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quillmark {

// SID_NAME_USE.
enum class SidNameUse : std::uint32_t {
  User = 1,
  Group = 2,
  Domain = 3,
  Alias = 4,
  WellKnownGroup = 5,
  DeletedAccount = 6,
  Invalid = 7,
  Unknown = 8,
  Computer = 9,
  Label = 10,
};

class AccountLookup {
public:
  virtual ~AccountLookup() = default;

  // LookupAccountSidW(systemName, sid, ...): nameChars and domainChars hold the buffer sizes in
  // characters on entry and the lengths without NUL on success; on 122 they tell the sizes needed
  // (with NUL). False with error set (1332 for an unknown account) on failure. sid holds one valid
  // SID.
  virtual bool lookupAccountSid(const std::u16string &systemName, std::span<const std::uint8_t> sid,
                                char16_t *name, std::uint32_t &nameChars, char16_t *domain,
                                std::uint32_t &domainChars, SidNameUse &use,
                                std::uint32_t &error) = 0;
};

} // namespace quillmark
