/*
 * Presents an offline system's SYSTEM and SOFTWARE hives as HKEY_LOCAL_MACHINE behind the Registry
 * interface. load() runs once, on the first connect() or problem(), and fills one RegistrySource
 * per hive from a hive file or an export file; every later call goes to those sources. Open keys
 * live in open_ as handles mapping to a hive and node, or to the machine key itself, whose only
 * subkeys are the present hives. Sources that cannot list or search their own subkeys are served
 * from a per-hive cache that subkeysOf() fills on first use.
 */
#include "platform/offline/registry/OfflineRegistry.h"

#include "platform/ErrorCodes.h"
#include "platform/LittleEndian.h"
#include "platform/offline/files/ByteWindow.h"
#include "platform/offline/files/FileBytes.h"
#include "platform/offline/files/TextEncoding.h"
#include "platform/offline/registry/HiveFile.h"
#include "platform/offline/registry/RegExportFile.h"

#include <algorithm>
#include <cstring>

namespace quillmark {

namespace {

std::vector<std::u16string> splitKeyPath(const std::u16string &path) {
  std::vector<std::u16string> parts;
  std::u16string part;
  for (const char16_t c : path) {
    if (c == u'\\') {
      if (!part.empty()) {
        parts.push_back(std::move(part));
      }
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) {
    parts.push_back(std::move(part));
  }
  return parts;
}

// Indexed by Hive, so kHiveNames[kSystem] is "SYSTEM"; the same text names the key under
// HKEY_LOCAL_MACHINE and the files looked for.
constexpr std::u16string_view kHiveNames[] = {u"SOFTWARE", u"SYSTEM"};

} // namespace

// paths_ is set only here; the other constructor marks the registry loaded, so load() never
// resolves files for it.
OfflineRegistry::OfflineRegistry(WindowsPathMapper paths) : paths_(std::move(paths)) {}

OfflineRegistry::OfflineRegistry(std::unique_ptr<RegistrySource> system,
                                 std::unique_ptr<RegistrySource> software)
    : loaded_(true) {
  sources_[kSystem] = std::move(system);
  sources_[kSoftware] = std::move(software);
  // With neither source, connect() fails as if no file were found.
  if (!sources_[kSystem] && !sources_[kSoftware]) {
    loadError_ = kErrorFileNotFound;
  }
}

OfflineRegistry::~OfflineRegistry() = default;

std::uint32_t OfflineRegistry::loadHive(Hive hive, std::vector<std::string> &allProblems) {
  const std::u16string name(kHiveNames[hive]);
  // Files that fail are a problem only when neither of the hive's files can be read.
  std::vector<std::string> problems;
  // Stays file-not-found when neither file resolves, and problems then stays empty.
  std::uint32_t loadError = kErrorFileNotFound;
  // The hive first; one that cannot be opened does not hide a readable export file beside it.
  if (const auto file = paths_->resolve({u"System32", u"config", name})) {
    // A hive file that FileBytes reports a problem with is not opened, but the export file is
    // still tried.
    if (const std::string problem = FileBytes::problem(*file); !problem.empty()) {
      problems.push_back(problem);
    } else {
      std::uint32_t error = 0;
      sources_[hive] = HiveFile::open(*file, error);
      if (sources_[hive]) {
        // Returning here drops any problem noted so far, since the hive is readable.
        return kErrorSuccess;
      }
      loadError = error;
      problems.push_back(file->string() + ": not a readable registry hive (error " +
                         std::to_string(error) + ")");
    }
  }
  if (const auto exported = paths_->resolve({u"System32", u"config", name + u".reg"})) {
    FileBytes in;
    if (!in.open(*exported, RegExportFile::maxBytes)) {
      // Any open failure other than not found is reported as access denied.
      loadError = in.error() == kErrorFileNotFound ? kErrorFileNotFound : kErrorAccessDenied;
      problems.push_back(in.reason());
    } else {
      // The export is read through a window of RegExportFile::kPieceBytes at a time rather than
      // whole.
      ByteWindow bytes(std::move(in), RegExportFile::kPieceBytes);
      std::uint32_t error = kErrorSuccess;
      sources_[hive] = RegExportFile::parse(bytes, error, name);
      if (sources_[hive]) {
        return kErrorSuccess;
      }
      // A null result with error left at success is turned into a corrupt registry.
      loadError = error == kErrorSuccess ? kErrorRegistryCorrupt : error;
      // A file that could not be read to its end is said to be that, not to be no export.
      problems.push_back(bytes.failed()
                             ? bytes.reason()
                             : exported->string() + ": not a registry export file (error " +
                                   std::to_string(loadError) + ")");
    }
  }
  // Problems reach the caller only when both files of the hive failed.
  allProblems.insert(allProblems.end(), problems.begin(), problems.end());
  return loadError;
}

std::uint32_t OfflineRegistry::load() {
  // The first call decides; later calls return the same error and never retry the files.
  if (loaded_) {
    return loadError_;
  }
  loaded_ = true;
  std::vector<std::string> problems;
  const std::uint32_t systemError = loadHive(kSystem, problems);
  // SOFTWARE is tried even when SYSTEM loaded. If SYSTEM is missing but SOFTWARE is read, the
  // registry still connects; if both fail, SYSTEM's error is kept.
  const std::uint32_t softwareError = loadHive(kSoftware, problems);
  // SYSTEM's failure is the registry's; SOFTWARE alone still gives a registry to connect to.
  loadError_ =
      systemError == kErrorSuccess || softwareError == kErrorSuccess ? kErrorSuccess : systemError;
  // A root without either file simply has no registry; only files that fail are a problem.
  for (const std::string &problem : problems)
    loadProblem_ += (loadProblem_.empty() ? "" : "; ") + problem;
  return loadError_;
}

std::vector<OfflineRegistry::Hive> OfflineRegistry::presentHives() const {
  std::vector<Hive> hives;
  // SOFTWARE before SYSTEM, the order of the Hive enum; a hive with no source is skipped, so
  // enumKey's indexes shift down.
  for (const Hive hive : {kSoftware, kSystem}) {
    if (sources_[hive]) {
      hives.push_back(hive);
    }
  }
  return hives;
}

const OfflineRegistry::Subkeys &OfflineRegistry::subkeysOf(Hive hive, Node node) {
  // The returned reference stays valid while more nodes are cached, since unordered_map keeps its
  // elements in place on insertion.
  auto &cache = subkeyCache_[hive];
  auto it = cache.find(node);
  if (it != cache.end()) {
    return it->second;
  }
  // Only reached for a hive that has a source; sources_[hive] must not be null.
  const RegistrySource &source = *sources_[hive];
  Subkeys subkeys;
  subkeys.order = source.subkeys(node);
  subkeys.names.reserve(subkeys.order.size());
  for (const Node child : subkeys.order) {
    // order and names stay parallel, so enumKey's index n names the child at order[n].
    subkeys.names.push_back(source.keyName(child));
    // The first of two names equal but for case wins, as the registry keeps only one.
    subkeys.byUpperName.emplace(upperText(subkeys.names.back()), child);
  }
  return cache.emplace(node, std::move(subkeys)).first->second;
}

std::optional<RegistrySource::Node> OfflineRegistry::findSubkey(Hive hive, Node node,
                                                                const std::u16string &name) {
  const RegistrySource &source = *sources_[hive];
  // A source that reports a subkey count searches its own subkeys; others go through the cached
  // map, compared in upper case.
  if (source.subkeyCount(node).has_value()) {
    if (const auto found = source.findSubkey(node, name)) {
      return found;
    }
  } else {
    const Subkeys &subkeys = subkeysOf(hive, node);
    const auto it = subkeys.byUpperName.find(upperText(name));
    if (it != subkeys.byUpperName.end()) {
      return it->second;
    }
  }
  // A hive keeps no CurrentControlSet: the control set in use is named by Select\Current.
  if (hive == kSystem && node == source.rootKey() && equalsIgnoreCase(name, u"CurrentControlSet")) {
    // The recursion ends here because "Select" is not "CurrentControlSet".
    const auto select = findSubkey(hive, node, u"Select");
    if (!select) {
      return std::nullopt;
    }
    const auto current = source.value(*select, u"Current");
    // Current needs at least 4 bytes, read as a little-endian 32-bit number.
    if (!current || current->data.size() < 4) {
      return std::nullopt;
    }
    const std::uint32_t number = le::u32(current->data.data());
    // Only 1 to 999 fit the three digits that follow.
    if (number == 0 || number > 999) {
      return std::nullopt;
    }
    // Three digits with leading zeros: Current 1 gives "001", so the key looked up is
    // ControlSet001; 12 gives ControlSet012.
    char16_t digits[4] = {static_cast<char16_t>(u'0' + number / 100),
                          static_cast<char16_t>(u'0' + number / 10 % 10),
                          static_cast<char16_t>(u'0' + number % 10), 0};
    return findSubkey(hive, node, u"ControlSet" + std::u16string(digits));
  }
  return std::nullopt;
}

RegistryKey OfflineRegistry::newHandle(OpenKey key) {
  // Handles start at 0x1000 and go up by 4, so the first three are 0x1000, 0x1004 and 0x1008;
  // closing a handle does not give its number back.
  const RegistryKey handle = nextHandle_;
  nextHandle_ += 4;
  open_.emplace(handle, key);
  return handle;
}

std::uint32_t OfflineRegistry::connect(const std::u16string &machine, RegistryKey &hklm) {
  // hklm is left at kNoRegistryKey on every failure.
  hklm = kNoRegistryKey;
  if (!machine.empty()) {
    // No network here: every named computer is out of reach, this one included.
    return kErrorBadNetPath;
  }
  if (const std::uint32_t error = load(); error != kErrorSuccess) {
    return error;
  }
  // The connection handle is the machine key; its hive and node are not used.
  hklm = newHandle(OpenKey{true, kSystem, 0});
  return kErrorSuccess;
}

std::uint32_t OfflineRegistry::openKey(RegistryKey parent, const std::u16string &subKey,
                                       RegistryKey &key) {
  key = kNoRegistryKey;
  const auto it = open_.find(parent);
  if (it == open_.end()) {
    return kErrorInvalidHandle;
  }
  // Works on a copy, so a failing path opens nothing and leaves the parent handle as it was.
  OpenKey at = it->second;
  for (const auto &part : splitKeyPath(subKey)) {
    // Parts over 255 units are never found.
    if (part.size() > 255) {
      return kErrorFileNotFound;
    }
    // Under the machine key the first part must name a present hive, compared ignoring case; later
    // parts walk that hive.
    if (at.machine) {
      const auto hives = presentHives();
      const auto hive = std::find_if(hives.begin(), hives.end(),
                                     [&](Hive h) { return equalsIgnoreCase(part, kHiveNames[h]); });
      if (hive == hives.end()) {
        return kErrorFileNotFound;
      }
      at = OpenKey{false, *hive, sources_[*hive]->rootKey()};
      continue;
    }
    const auto child = findSubkey(at.hive, at.node, part);
    if (!child) {
      return kErrorFileNotFound;
    }
    at.node = *child;
  }
  // An empty or all-backslash path opens a new handle to the parent's key; each success needs its
  // own closeKey.
  key = newHandle(at);
  return kErrorSuccess;
}

std::uint32_t OfflineRegistry::enumKey(RegistryKey key, std::uint32_t index, char16_t *name,
                                       std::uint32_t &nameChars) {
  const auto it = open_.find(key);
  if (it == open_.end()) {
    return kErrorInvalidHandle;
  }
  std::u16string found;
  // The machine key enumerates the present hives, index 0 being SOFTWARE when it is there.
  if (it->second.machine) {
    const auto hives = presentHives();
    if (index >= hives.size()) {
      return kErrorNoMoreItems;
    }
    found = kHiveNames[hives[index]];
  } else if (const RegistrySource &source = *sources_[it->second.hive];
             const auto count = source.subkeyCount(it->second.node)) {
    // A source with its own count answers by index directly; otherwise the cached names are used.
    if (index >= *count) {
      return kErrorNoMoreItems;
    }
    found = source.keyName(source.subkeyAt(it->second.node, index));
  } else {
    const Subkeys &subkeys = subkeysOf(it->second.hive, it->second.node);
    if (index >= subkeys.names.size()) {
      return kErrorNoMoreItems;
    }
    found = subkeys.names[index];
  }
  // nameChars must leave room for the name and its NUL: "Select" needs 7. On success it becomes
  // the length without the NUL, 6; on kErrorMoreData it is left as passed.
  if (name == nullptr || found.size() + 1 > nameChars) {
    return kErrorMoreData;
  }
  std::memcpy(name, found.data(), found.size() * sizeof(char16_t));
  name[found.size()] = 0;
  nameChars = static_cast<std::uint32_t>(found.size());
  return kErrorSuccess;
}

std::uint32_t OfflineRegistry::queryValue(RegistryKey key, const std::u16string &valueName,
                                          std::uint32_t *type, std::uint8_t *data,
                                          std::uint32_t *dataBytes) {
  const auto it = open_.find(key);
  if (it == open_.end()) {
    return kErrorInvalidHandle;
  }
  // A data buffer without a size is the only pointer combination refused; type alone, or size
  // alone, is a query.
  if (data != nullptr && dataBytes == nullptr) {
    return kErrorInvalidParameter;
  }
  if (it->second.machine) {
    // The machine key holds no values.
    return kErrorFileNotFound;
  }
  const auto value = sources_[it->second.hive]->value(it->second.node, valueName);
  if (!value) {
    return kErrorFileNotFound;
  }
  if (type != nullptr) {
    *type = value->type;
  }
  const auto size = static_cast<std::uint32_t>(value->data.size());
  // With no dataBytes, only the type is asked for.
  if (dataBytes == nullptr) {
    return kErrorSuccess;
  }
  // A null buffer with dataBytes asks for the size.
  if (data == nullptr) {
    *dataBytes = size;
    return kErrorSuccess;
  }
  // Too small a buffer gets the size needed and no data.
  if (*dataBytes < size) {
    *dataBytes = size;
    return kErrorMoreData;
  }
  if (size > 0) {
    std::memcpy(data, value->data.data(), size);
  }
  *dataBytes = size;
  return kErrorSuccess;
}

std::uint32_t OfflineRegistry::closeKey(RegistryKey key) {
  // A handle closes once; a second close, or a handle never issued, fails.
  return open_.erase(key) == 1 ? kErrorSuccess : kErrorInvalidHandle;
}

} // namespace quillmark
