// Builds without hivex (Windows) cannot read hive files: an offline root needs its registry as
// an export file (System32/config/SYSTEM.reg) there.
#include "platform/offline/registry/HiveFile.h"

namespace quillmark {

namespace {

constexpr std::uint32_t kErrorNotSupported = 50;

} // namespace

std::unique_ptr<HiveFile> HiveFile::open(const std::filesystem::path &, std::uint32_t &error) {
  error = kErrorNotSupported;
  return nullptr;
}

// No HiveFile is ever made in such a build; the members only complete the class.
HiveFile::~HiveFile() = default;
RegistrySource::Node HiveFile::rootKey() const {
  return 0;
}
std::vector<RegistrySource::Node> HiveFile::subkeys(Node) const {
  return {};
}
std::u16string HiveFile::keyName(Node) const {
  return {};
}
std::optional<RegistryValue> HiveFile::value(Node, std::u16string_view) const {
  return std::nullopt;
}

} // namespace quillmark
