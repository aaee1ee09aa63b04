// Account names on an offline system: the well-known security identifiers only.
#pragma once

#include "../AccountLookup.h"

namespace quillmark {

// The names and domains every Windows system gives its well-known SIDs (SYSTEM / NT AUTHORITY,
// the BUILTIN groups, Everyone, ...). The offline system's account database is not read, so any
// other SID is not found (1332). The system name plays no part: the well-known names are the
// same on every computer.
class OfflineAccountLookup : public AccountLookup {
public:
  bool lookupAccountSid(const std::u16string &systemName, std::span<const std::uint8_t> sid,
                        char16_t *name, std::uint32_t &nameChars, char16_t *domain,
                        std::uint32_t &domainChars, SidNameUse &use, std::uint32_t &error) override;
};

} // namespace quillmark
