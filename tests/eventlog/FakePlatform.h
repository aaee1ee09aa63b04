// In-memory registry, message modules, environment, files and accounts for the reader's tests.
#pragma once

#include "platform/AccountLookup.h"
#include "platform/Environment.h"
#include "platform/ErrorCodes.h"
#include "platform/FileSystem.h"
#include "platform/LittleEndian.h"
#include "platform/MessageModules.h"
#include "platform/Platform.h"
#include "platform/Registry.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quillmark::testing {

// Upper-cases only the ASCII letters a to z, one UTF-16 unit at a time, so u"Svc" becomes u"SVC"
// and every other character is left as is; every key and value lookup in FakeRegistry compares
// through it.
inline std::u16string upper(std::u16string text) {
  for (auto &c : text)
    if (c >= u'a' && c <= u'z')
      c = static_cast<char16_t>(c - 32);
  return text;
}

// Keys by full path below HKEY_LOCAL_MACHINE (compared without regard to case), string values.
class FakeRegistry : public Registry {
public:
  // One key: name keeps the spelling of the path part that first created it, and enumKey reports
  // that spelling; values are matched on upper-case names; denied makes openKey fail with
  // kErrorAccessDenied although the key exists.
  struct Key {
    std::u16string name;
    std::map<std::u16string, std::u16string> values; // by upper-case name
    bool denied = false;
  };

  // Adds the key and every key on its way; returns it for values.
  Key &key(const std::u16string &path) {
    // Builds each prefix of the path in turn, so the path A\b registers A and then A\b, each under
    // its upper-case form in both keys_ and order_.
    std::u16string at;
    for (std::size_t start = 0; start <= path.size();) {
      // With no further backslash find gives npos, which min clamps to the end, so the last part
      // runs to the end of the path and start then passes size, ending the loop.
      const std::size_t end = std::min(path.find(u'\\', start), path.size());
      const std::u16string part = path.substr(start, end - start);
      at = at.empty() ? part : at + u"\\" + part;
      auto &k = keys_[upper(at)];
      // Only the first spelling is kept, so a later call with the same path in another case
      // neither renames the key nor loses its values.
      if (k.name.empty())
        k.name = part;
      order_.insert(upper(at));
      start = end + 1;
    }
    return keys_[upper(path)];
  }
  void value(const std::u16string &path, const std::u16string &name, const std::u16string &text) {
    key(path).values[upper(name)] = text;
  }

  // A non-zero connectError makes connect fail with that code and hand out no handle, while
  // connects and connectNames still record the attempt; opens counts every openKey call, failed
  // ones included.
  std::uint32_t connectError = 0;
  int connects = 0;
  int opens = 0;
  std::vector<std::u16string> connectNames;

  // The connection handle maps to the empty path, so a subkey opened from it is taken as a full
  // path below HKEY_LOCAL_MACHINE.
  std::uint32_t connect(const std::u16string &machine, RegistryKey &hklm) override {
    ++connects;
    connectNames.push_back(machine);
    if (connectError != 0)
      return connectError;
    hklm = add(u"");
    return 0;
  }
  std::uint32_t openKey(RegistryKey parent, const std::u16string &subKey,
                        RegistryKey &result) override {
    ++opens;
    const auto it = open_.find(parent);
    if (it == open_.end())
      return kErrorInvalidHandle;
    const std::u16string path = it->second.empty() ? subKey : it->second + u"\\" + subKey;
    const auto found = keys_.find(upper(path));
    if (found == keys_.end())
      return kErrorFileNotFound;
    if (found->second.denied)
      return kErrorAccessDenied;
    result = add(upper(path));
    return 0;
  }
  // Direct children are the sorted entries that begin with this key's path plus a backslash and
  // hold no further backslash, so grandchildren are skipped and index walks the children in
  // upper-case order.
  std::uint32_t enumKey(RegistryKey key, std::uint32_t index, char16_t *name,
                        std::uint32_t &nameChars) override {
    const auto it = open_.find(key);
    if (it == open_.end())
      return kErrorInvalidHandle;
    std::vector<std::u16string> children;
    const std::u16string prefix = it->second + u"\\";
    for (const auto &path : order_)
      if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
          path.find(u'\\', prefix.size()) == std::u16string::npos)
        children.push_back(keys_[path].name);
    if (index >= children.size())
      return kErrorNoMoreItems;
    const auto &child = children[index];
    // nameChars comes in as the buffer's size and goes out as the name's length without its
    // terminator: the child System needs at least 7 and returns 6.
    if (child.size() + 1 > nameChars)
      return kErrorMoreData;
    std::memcpy(name, child.data(), child.size() * 2);
    name[child.size()] = 0;
    nameChars = static_cast<std::uint32_t>(child.size());
    return 0;
  }
  std::uint32_t queryValue(RegistryKey key, const std::u16string &valueName, std::uint32_t *type,
                           std::uint8_t *data, std::uint32_t *dataBytes) override {
    const auto it = open_.find(key);
    if (it == open_.end())
      return kErrorInvalidHandle;
    const auto &values = keys_[it->second].values;
    const auto found = values.find(upper(valueName));
    if (found == values.end())
      return kErrorFileNotFound;
    // Every value is reported as kRegExpandSz and sized in bytes with its terminator: the text abc
    // gives (3 + 1) * 2 = 8.
    const std::uint32_t size = static_cast<std::uint32_t>((found->second.size() + 1) * 2);
    if (type != nullptr)
      *type = kRegExpandSz;
    // A null data pointer asks for the size only; a buffer smaller than size gets kErrorMoreData
    // and the needed size, with nothing copied.
    if (data == nullptr) {
      *dataBytes = size;
      return 0;
    }
    if (*dataBytes < size) {
      *dataBytes = size;
      return kErrorMoreData;
    }
    std::memcpy(data, found->second.c_str(), size);
    *dataBytes = size;
    return 0;
  }
  std::uint32_t closeKey(RegistryKey key) override {
    return open_.erase(key) == 1 ? 0 : kErrorInvalidHandle;
  }

  std::size_t openHandles() const { return open_.size(); }

private:
  // Handles count up from next_ and are never reused, so a closed handle stays invalid for every
  // later call.
  RegistryKey add(const std::u16string &path) {
    open_[next_] = path;
    return next_++;
  }
  std::map<std::u16string, Key> keys_;
  std::set<std::u16string> order_; // keys enumerate sorted, as the registry does
  std::map<RegistryKey, std::u16string> open_;
  RegistryKey next_ = 100;
};

// Modules by path, each a table of message texts (as FormatMessageW gives them).
class FakeMessageModules : public MessageModules {
public:
  // Module paths are matched exactly, case included, unlike registry paths; texts come back as
  // stored, leading spaces and trailing CR LF included.
  std::map<std::u16string, std::map<std::uint32_t, std::u16string>> modules;
  std::set<std::u16string> throwing; // modules whose formatting fails with an exception
  int loads = 0;
  int formats = 0;

  ModuleHandle loadAsDataFile(const std::u16string &path, std::uint32_t &error) override {
    ++loads;
    if (modules.count(path) == 0) {
      error = kErrorFileNotFound;
      return kNoModule;
    }
    loaded_[next_] = path;
    return next_++;
  }
  // Flags and language are ignored. A handle that is not loaded makes at throw std::out_of_range;
  // a module in throwing throws before any lookup; otherwise the buffer must hold the text plus
  // terminator and the length without it is returned, 0 meaning failure with the code in error.
  std::uint32_t formatMessage(std::uint32_t, ModuleHandle module, std::uint32_t messageId,
                              std::uint32_t, char16_t *buffer, std::uint32_t bufferChars,
                              std::uint32_t &error) override {
    ++formats;
    const std::u16string &path = loaded_.at(module);
    if (throwing.count(path) != 0)
      throw std::runtime_error("broken module");
    const auto &table = modules.at(path);
    const auto found = table.find(messageId);
    if (found == table.end()) {
      error = kErrorMessageNotFound;
      return 0;
    }
    if (found->second.size() + 1 > bufferChars) {
      error = kErrorInsufficientBuffer;
      return 0;
    }
    std::memcpy(buffer, found->second.c_str(), (found->second.size() + 1) * 2);
    return static_cast<std::uint32_t>(found->second.size());
  }
  bool freeLibrary(ModuleHandle module) override { return loaded_.erase(module) == 1; }
  std::size_t loadedCount() const { return loaded_.size(); }

private:
  std::map<ModuleHandle, std::u16string> loaded_;
  ModuleHandle next_ = 1;
};

// Joins entries into an environment block, each name=value ended by a NUL and the whole block by
// one more; the defaults make %SystemRoot% and %windir% name C:\WINDOWS, and reads counts how
// often the block is asked for.
class FakeEnvironment : public Environment {
public:
  std::vector<std::u16string> entries{u"SystemRoot=C:\\WINDOWS", u"windir=C:\\WINDOWS"};
  int reads = 0;
  std::u16string environmentStrings() override {
    ++reads;
    std::u16string block;
    for (const auto &e : entries) {
      block += e;
      block.push_back(0);
    }
    block.push_back(0);
    return block;
  }
};

// Existing files by exact path; folders are described by the shell but are not files.
class FakeFiles : public FileSystem {
public:
  // Paths are matched exactly, case included; checked and described record every path asked about,
  // in order, so tests can count how often a module path was tried.
  std::set<std::u16string> files;
  std::set<std::u16string> folders;
  bool redirection = false;
  int switchedOff = 0;
  int switchedBack = 0;
  std::vector<std::u16string> described;
  std::vector<std::u16string> checked;

  bool fileExists(const std::u16string &path) override {
    checked.push_back(path);
    return files.count(path) != 0;
  }
  bool shellDescribes(const std::u16string &path) override {
    described.push_back(path);
    return files.count(path) != 0 || folders.count(path) != 0;
  }
  bool fsRedirectionAvailable() override { return redirection; }
  bool disableFsRedirection(void *&oldValue) override {
    ++switchedOff;
    oldValue = this;
    return true;
  }
  bool revertFsRedirection(void *) override {
    ++switchedBack;
    return true;
  }
};

class FakeAccounts : public AccountLookup {
public:
  // SID bytes' last sub-authority to name and domain.
  std::map<std::uint32_t, std::pair<std::u16string, std::u16string>> accounts;
  int lookups = 0;
  std::vector<std::u16string> systemNames;

  bool lookupAccountSid(const std::u16string &systemName, std::span<const std::uint8_t> sid,
                        char16_t *name, std::uint32_t &nameChars, char16_t *domain,
                        std::uint32_t &domainChars, SidNameUse &use,
                        std::uint32_t &error) override {
    ++lookups;
    systemNames.push_back(systemName);
    const std::size_t n = sid[1];
    // A SID holds a revision byte, the sub-authority count at byte 1 and a six-byte authority,
    // then 32-bit little-endian sub-authorities from byte 8; with two of them the last starts at 8
    // + 4 * 1 = 12, and that value selects the account.
    const std::uint32_t last = le::u32(sid.data() + 8 + 4 * (n - 1));
    const auto found = accounts.find(last);
    if (found == accounts.end()) {
      error = kErrorNoneMapped;
      return false;
    }
    const auto &[user, dom] = found->second;
    if (user.size() + 1 > nameChars || dom.size() + 1 > domainChars) {
      error = kErrorInsufficientBuffer;
      return false;
    }
    std::memcpy(name, user.c_str(), (user.size() + 1) * 2);
    std::memcpy(domain, dom.c_str(), (dom.size() + 1) * 2);
    nameChars = static_cast<std::uint32_t>(user.size());
    domainChars = static_cast<std::uint32_t>(dom.size());
    use = SidNameUse::User;
    return true;
  }
};

// The fakes in one platform bundle.
struct FakePlatform {
  FakeRegistry registry;
  FakeMessageModules modules;
  FakeEnvironment environment;
  FakeFiles files;
  FakeAccounts accounts;
  // These pointers refer to this object's own members, so a copy of a FakePlatform would still
  // point its platform at the original's fakes; no event log service is set here, and tests that
  // read records set platform.eventLog themselves.
  Platform platform;

  FakePlatform() {
    platform.registry = &registry;
    platform.messageModules = &modules;
    platform.environment = &environment;
    platform.fileSystem = &files;
    platform.accounts = &accounts;
  }

  // A module at path holding messages; it exists as a file.
  void module(const std::u16string &path, std::map<std::uint32_t, std::u16string> messages) {
    modules.modules[path] = std::move(messages);
    files.files.insert(path);
  }
};

} // namespace quillmark::testing
