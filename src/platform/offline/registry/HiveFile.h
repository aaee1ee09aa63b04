// A SYSTEM hive file in the registry's own binary format, read through hivex.
#pragma once

#include "platform/offline/registry/RegistrySource.h"

#include <filesystem>
#include <memory>

namespace quillmark {

class HiveFile : public RegistrySource {
public:
  // nullptr with error set (2, 5 or 1015) when the file cannot be opened as a hive.
  static std::unique_ptr<HiveFile> open(const std::filesystem::path &path, std::uint32_t &error);
  ~HiveFile() override;

  HiveFile(const HiveFile &) = delete;
  HiveFile &operator=(const HiveFile &) = delete;

  Node rootKey() const override;
  std::vector<Node> subkeys(Node key) const override;
  std::u16string keyName(Node key) const override;
  std::optional<RegistryValue> value(Node key, std::u16string_view name) const override;

private:
  explicit HiveFile(void *handle) : handle_(handle) {}
  void *handle_;
};

} // namespace quillmark
