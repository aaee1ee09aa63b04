// Account names for SIDs, through the account cache of one read.
#include "eventlog/AccountLookup.h"

namespace quillmark {

// Without an account service no SID resolves: Username keeps the SID text, Domain stays empty.
void ResolveAccountName(Platform &, std::span<const std::uint8_t>, const std::u16string &,
                        const std::u16string &, TAccountCache &, std::u16string &,
                        std::u16string &) {}

} // namespace quillmark
