// The registry of an offline system: its SYSTEM and SOFTWARE hives, or their export files, as
// HKEY_LOCAL_MACHINE.
#pragma once

#include "platform/Registry.h"
#include "platform/offline/files/WindowsPathMapper.h"
#include "platform/offline/registry/RegistrySource.h"

#include <memory>
#include <unordered_map>

namespace quillmark {

// HKEY_LOCAL_MACHINE holds the keys SYSTEM and SOFTWARE, each read from System32/config/NAME (a
// hive) or, when there is none or it cannot be opened, from System32/config/NAME.reg (an export
// file); a hive the root lacks is not among the keys. The registry connects when either can be
// read. CurrentControlSet resolves through SYSTEM\Select\Current when the source has no key of
// that name. Names compare without regard to case. Only this computer can be reached: named
// computers fail with 53.
class OfflineRegistry : public Registry {
public:
  explicit OfflineRegistry(WindowsPathMapper paths);
  // A registry over sources already at hand (tests, tools); software may be null.
  explicit OfflineRegistry(std::unique_ptr<RegistrySource> system,
                           std::unique_ptr<RegistrySource> software = nullptr);
  ~OfflineRegistry() override;

  std::uint32_t connect(const std::u16string &machine, RegistryKey &hklm) override;
  std::uint32_t openKey(RegistryKey parent, const std::u16string &subKey,
                        RegistryKey &key) override;
  std::uint32_t enumKey(RegistryKey key, std::uint32_t index, char16_t *name,
                        std::uint32_t &nameChars) override;
  std::uint32_t queryValue(RegistryKey key, const std::u16string &valueName, std::uint32_t *type,
                           std::uint8_t *data, std::uint32_t *dataBytes) override;
  std::uint32_t closeKey(RegistryKey key) override;

  // Why the registry files of the root cannot be read, naming them; empty when one can be read
  // or there are none (loads the registry).
  const std::string &problem() {
    load();
    return loadProblem_;
  }

  // Keys and connections open right now (for leak checks).
  std::size_t openHandleCount() const { return open_.size(); }

private:
  using Node = RegistrySource::Node;
  // The hives in the order HKEY_LOCAL_MACHINE enumerates them.
  enum Hive : std::uint8_t { kSoftware = 0, kSystem = 1, kHiveCount = 2 };
  struct OpenKey {
    bool machine = false; // HKEY_LOCAL_MACHINE itself, whose subkeys are the hives
    Hive hive = kSystem;
    Node node = 0;
  };
  // The subkeys of a key of a source that cannot list or find them on its own (a hive file),
  // kept once asked for.
  struct Subkeys {
    std::vector<Node> order;
    std::vector<std::u16string> names;
    std::unordered_map<std::u16string, Node> byUpperName;
  };

  std::uint32_t load();
  // Reads hive NAME from its hive file or export file; the error of the last file that failed.
  std::uint32_t loadHive(Hive hive, std::vector<std::string> &problems);
  const Subkeys &subkeysOf(Hive hive, Node node);
  std::optional<Node> findSubkey(Hive hive, Node node, const std::u16string &name);
  RegistryKey newHandle(OpenKey key);
  std::vector<Hive> presentHives() const;

  std::optional<WindowsPathMapper> paths_;
  std::unique_ptr<RegistrySource> sources_[kHiveCount];
  bool loaded_ = false;
  std::uint32_t loadError_ = 0;
  std::string loadProblem_;
  std::unordered_map<RegistryKey, OpenKey> open_;
  RegistryKey nextHandle_ = 0x1000;
  std::unordered_map<Node, Subkeys> subkeyCache_[kHiveCount];
};

} // namespace quillmark
