// Account names for SIDs, through the account cache of one read.
#pragma once

#include "eventlog/EventLogReader.h"

#include <cstdint>
#include <span>
#include <string>

namespace quillmark {

// On entry Username holds SidText and Domain is empty; both are replaced when the account is
// found. ComputerName is the computer that logged the record.
void ResolveAccountName(Platform &platform, std::span<const std::uint8_t> Sid,
                        const std::u16string &SidText, const std::u16string &ComputerName,
                        AccountCache &Cache, std::u16string &Username, std::u16string &Domain);

} // namespace quillmark
