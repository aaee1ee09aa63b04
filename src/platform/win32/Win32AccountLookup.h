// Account names of security identifiers through LookupAccountSidW.
#pragma once

#include "platform/AccountLookup.h"

namespace quillmark {

class Win32AccountLookup : public AccountLookup {
public:
  bool lookupAccountSid(const std::u16string &systemName, std::span<const std::uint8_t> sid,
                        char16_t *name, std::uint32_t &nameChars, char16_t *domain,
                        std::uint32_t &domainChars, SidNameUse &use, std::uint32_t &error) override;
};

} // namespace quillmark
