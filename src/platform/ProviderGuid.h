// The identifier of an event provider, as manifests, records and the registry name it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

// Its 16 bytes as stored (the first three fields little-endian).
using ProviderGuid = std::array<std::uint8_t, 16>;

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in capitals, as the registry names publishers.
std::u16string guidText(const ProviderGuid &guid);
// The identifier a braced (or bare) text names, in either case; nullopt for anything else.
std::optional<ProviderGuid> guidFromText(std::u16string_view text);

} // namespace quillmark
