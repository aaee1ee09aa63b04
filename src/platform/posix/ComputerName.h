// The computer name of a host that has no NetBIOS name of its own: made from its host name.
#pragma once

#include <string>
#include <string_view>

namespace quillmark::platform {

// The host name up to its first dot, cut to the longest computer name the system hands out.
// Host names are ASCII (internationalised names travel in their ASCII form); any other byte
// becomes U+FFFD.
std::u16string computerNameFromHostName(std::string_view hostName);

} // namespace quillmark::platform
