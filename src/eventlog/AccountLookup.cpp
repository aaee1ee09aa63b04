// Account names for SIDs, through the account cache of one read.
#include "eventlog/AccountLookup.h"

#include "platform/AccountLookup.h"
#include "platform/AsciiCase.h"

#include <vector>

namespace quillmark {

namespace {

// The account name buffers: 4096 characters each.
constexpr std::uint32_t kAccountBufferChars = 4096;

// The first entry whose name (before its first "=") equals Name without regard to case.
const std::u16string *FindEntry(const AccountCache &Cache, const std::u16string &Name) {
  for (const std::u16string &entry : Cache) {
    const std::size_t equals = entry.find(u'=');
    if (ascii::sameText(entry.substr(0, equals), Name))
      return &entry;
  }
  return nullptr;
}

} // namespace

void ResolveAccountName(Platform &platform, std::span<const std::uint8_t> Sid,
                        const std::u16string &SidText, const std::u16string &ComputerName,
                        AccountCache &Cache, std::u16string &Username, std::u16string &Domain) {
  const std::u16string *entry = FindEntry(Cache, SidText);
  if (entry == nullptr) {
    // Looked up on the computer that logged the record. A failure is cached too, so each SID
    // costs at most one lookup per read.
    std::vector<char16_t> name(kAccountBufferChars, 0);
    std::vector<char16_t> domain(kAccountBufferChars, 0);
    std::uint32_t nameChars = kAccountBufferChars;
    std::uint32_t domainChars = kAccountBufferChars;
    SidNameUse use{};
    std::uint32_t error = 0;
    if (platform.accounts != nullptr &&
        platform.accounts->lookupAccountSid(ComputerName, Sid, name.data(), nameChars,
                                            domain.data(), domainChars, use, error)) {
      Username.assign(name.data());
      Domain.assign(domain.data());
      Cache.push_back(SidText + u"=" + Domain + u"\\" + Username);
    } else {
      Cache.push_back(SidText + u"=");
    }
    return;
  }
  // The cached user name comes back whole, as the first lookup gave it.
  const std::u16string value = entry->substr(entry->find(u'=') + 1);
  if (value.empty())
    return;
  const std::size_t backslash = value.find(u'\\');
  Domain = value.substr(0, backslash);
  Username = backslash == std::u16string::npos ? u"" : value.substr(backslash + 1);
}

} // namespace quillmark
