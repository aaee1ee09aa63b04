// The registry export text format ("Windows Registry Editor Version 5.00" or "REGEDIT4") read as a
// hive: the keys under HKEY_LOCAL_MACHINE\SYSTEM (or another hive's name) with their values.
#pragma once

#include "platform/offline/registry/RegistrySource.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillmark {

class RegExportFile : public RegistrySource {
public:
  // The most a file may hold; an export of a whole SYSTEM hive is far smaller.
  static constexpr std::size_t maxBytes = 256u << 20;

  // Reads the bytes of an export file (UTF-16 LE or BE, with or without mark, UTF-8 with or
  // without mark, or the ANSI code page for REGEDIT4). nullptr with error 1015 when the bytes are
  // not an export file. Lines that cannot be read are skipped, as the registry editor skips them.
  // Keys outside HKEY_LOCAL_MACHINE\hive are passed over.
  static std::unique_ptr<RegExportFile> parse(std::span<const std::uint8_t> bytes,
                                              std::uint32_t &error,
                                              std::u16string_view hive = u"SYSTEM");

  Node rootKey() const override { return 0; }
  std::vector<Node> subkeys(Node key) const override;
  std::u16string keyName(Node key) const override;
  std::optional<RegistryValue> value(Node key, std::u16string_view name) const override;

private:
  struct Key {
    std::u16string name;
    std::u16string upperName;
    std::vector<std::size_t> children; // sorted by upper-case name once parsing ends
    // The latest child of each upper-case name, and the values by upper-case name: a key of
    // many children or values is read in time linear in its size.
    std::unordered_map<std::u16string, std::size_t> childByUpperName;
    std::unordered_map<std::u16string, RegistryValue> values;
    bool deleted = false;
  };

  explicit RegExportFile(std::u16string_view hive);
  std::size_t child(std::size_t parent, const std::u16string &name, bool create);
  void readLine(const std::u16string &line, bool unicodeFile);
  void setValue(std::size_t key, std::u16string name, std::optional<RegistryValue> value);
  void finish();

  std::vector<Key> keys_;
  std::optional<std::size_t> current_;
};

} // namespace quillmark
