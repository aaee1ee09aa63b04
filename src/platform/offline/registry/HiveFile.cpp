/*
 * Serves a hive file's keys and values through hivex. open() makes the single hivex handle and the
 * destructor closes it. Each query passes a node handle straight to hivex, then copies the names
 * and data out before freeing what hivex allocated. Nodes are hivex node handles, so rootKey()
 * gives the node every path starts from.
 */
#include "platform/offline/registry/HiveFile.h"

#include "platform/ErrorCodes.h"
#include "platform/offline/files/TextEncoding.h"

#include <cerrno>
#include <cstdlib>
#include <hivex.h>

namespace quillmark {

namespace {

// handle_ is held as void *; this casts it back for each hivex call.
hive_h *hive(void *handle) {
  return static_cast<hive_h *>(handle);
}

// Takes a malloc'd UTF-8 name from hivex, returns it as UTF-16 and frees it; a null name gives an
// empty one.
std::u16string takeName(char *utf8) {
  if (utf8 == nullptr) {
    return {};
  }
  std::u16string name = utf8ToUtf16(utf8);
  std::free(utf8);
  return name;
}

} // namespace

std::unique_ptr<HiveFile> HiveFile::open(const std::filesystem::path &path, std::uint32_t &error) {
  // errno is cleared first so that only what hivex_open sets is mapped: ENOENT to not found,
  // EACCES or EPERM to access denied, anything else to a corrupt registry.
  errno = 0;
  hive_h *h = hivex_open(path.c_str(), 0);
  if (h == nullptr) {
    if (errno == ENOENT) {
      error = kErrorFileNotFound;
    } else if (errno == EACCES || errno == EPERM) {
      error = kErrorAccessDenied;
    } else {
      error = kErrorRegistryCorrupt;
    }
    return nullptr;
  }
  error = kErrorSuccess;
  return std::unique_ptr<HiveFile>(new HiveFile(h));
}

HiveFile::~HiveFile() {
  hivex_close(hive(handle_));
}

RegistrySource::Node HiveFile::rootKey() const {
  return hivex_root(hive(handle_));
}

std::vector<RegistrySource::Node> HiveFile::subkeys(Node key) const {
  std::vector<Node> result;
  // hivex gives a 0-terminated array of child handles, or null, which yields an empty list.
  hive_node_h *children = hivex_node_children(hive(handle_), static_cast<hive_node_h>(key));
  if (children == nullptr) {
    return result;
  }
  for (std::size_t i = 0; children[i] != 0; ++i) {
    result.push_back(children[i]);
  }
  std::free(children);
  return result;
}

std::u16string HiveFile::keyName(Node key) const {
  return takeName(hivex_node_name(hive(handle_), static_cast<hive_node_h>(key)));
}

std::optional<RegistryValue> HiveFile::value(Node key, std::u16string_view name) const {
  hive_value_h *values = hivex_node_values(hive(handle_), static_cast<hive_node_h>(key));
  if (values == nullptr) {
    return std::nullopt;
  }
  std::optional<RegistryValue> result;
  for (std::size_t i = 0; values[i] != 0; ++i) {
    // Names compare ignoring case and only the first match is read; when its data cannot be read,
    // no value is returned.
    if (!equalsIgnoreCase(takeName(hivex_value_key(hive(handle_), values[i])), name)) {
      continue;
    }
    hive_type type = hive_t_none;
    std::size_t length = 0;
    char *data = hivex_value_value(hive(handle_), values[i], &type, &length);
    if (data == nullptr) {
      break;
    }
    RegistryValue v;
    v.type = static_cast<std::uint32_t>(type);
    v.data.assign(reinterpret_cast<const std::uint8_t *>(data),
                  reinterpret_cast<const std::uint8_t *>(data) + length);
    std::free(data);
    result = std::move(v);
    break;
  }
  std::free(values);
  return result;
}

} // namespace quillmark
