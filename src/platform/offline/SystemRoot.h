// Where the offline system folder lives.
#pragma once

#include <filesystem>

namespace quillmark {

// QUILLMARK_SYSTEM_ROOT when set; otherwise the bundled sample root, looked for beside the
// executable first and then where the build put it.
std::filesystem::path offlineSystemRoot();

// The bundled sample root only (empty when none is found).
std::filesystem::path bundledSampleRoot();

} // namespace quillmark
