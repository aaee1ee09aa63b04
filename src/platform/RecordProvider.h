// What a classic record may carry beyond its classic fields: the provider and version of a modern
// event, for the message texts its provider's manifest gives.
#pragma once

#include "platform/LittleEndian.h"
#include "platform/ProviderGuid.h"

#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace quillmark {

struct RecordProvider {
  ProviderGuid guid{};
  std::uint8_t version = 0;

  bool operator==(const RecordProvider &) const = default;
};

// The extension is a block of kRecordProviderSize bytes that ends right before the record's
// closing length: "QmPv", the provider's 16 bytes, the version and three zero bytes. Bit
// kRecordProviderFlag of ReservedFlags (offset 30, zero in every classic record) announces it,
// and it must lie after the record's strings and data, so a classic reader that knows nothing of
// it reads the record as before and a classic record is never taken for one.
inline constexpr std::uint16_t kRecordProviderFlag = 0x0001;
inline constexpr std::size_t kRecordProviderSize = 24;
inline constexpr std::uint32_t kRecordProviderSignature = 0x76506D51; // "QmPv"

// Appends the block to a record being laid out (before its closing length).
inline void appendRecordProvider(std::vector<std::uint8_t> &out, const RecordProvider &provider) {
  const std::size_t at = out.size();
  out.resize(at + kRecordProviderSize, 0);
  std::uint8_t *p = out.data() + at;
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<std::uint8_t>(kRecordProviderSignature >> (8 * i));
  std::memcpy(p + 4, provider.guid.data(), 16);
  p[20] = provider.version;
}

// The block of a whole record (its Length bytes), nullopt when it has none. contentEnd is where
// the record's strings and data end.
inline std::optional<RecordProvider> readRecordProvider(std::span<const std::uint8_t> record,
                                                        std::size_t contentEnd) {
  const auto flags = le::u16(record, 30);
  if (!flags || (*flags & kRecordProviderFlag) == 0 || record.size() < 56 + kRecordProviderSize + 4)
    return std::nullopt;
  const std::size_t at = record.size() - 4 - kRecordProviderSize;
  if (at < contentEnd || le::u32(record.data() + at) != kRecordProviderSignature)
    return std::nullopt;
  RecordProvider provider;
  std::memcpy(provider.guid.data(), record.data() + at + 4, 16);
  provider.version = record[at + 20];
  return provider;
}

} // namespace quillmark
