// The registry export text format ("Windows Registry Editor Version 5.00" or "REGEDIT4") read as a
// hive: the keys under HKEY_LOCAL_MACHINE\SYSTEM (or another hive's name) with their values.
#pragma once

#include "platform/offline/registry/RegistrySource.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

class ByteWindow;

class RegExportFile : public RegistrySource {
public:
  // The most a file may hold; an export of a whole SYSTEM hive is far smaller.
  static constexpr std::size_t maxBytes = 256u << 20;
  // The bytes read at a time: the file itself is never held whole, only what it parses to.
  static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
  static_assert(maxBytes <= (std::size_t{1} << 30), "offsets into the parsed data take 32 bits");

  // Reads an export file (UTF-16 LE or BE, with or without mark, UTF-8 with or without mark, or
  // the ANSI code page for REGEDIT4) through the window, pieceBytes (at least 1) at a time, line
  // by line; a line, a character or a line end may straddle two pieces. nullptr with error 1015
  // when the bytes are not an export file, 31 when they cannot be read. Lines that cannot be read
  // are skipped, as the registry editor skips them. Keys outside HKEY_LOCAL_MACHINE\hive are
  // passed over. Text that is not UTF-16 is read twice: once to tell UTF-8 from the code page,
  // which only the whole file shows, then to parse.
  static std::unique_ptr<RegExportFile> parse(ByteWindow &bytes, std::uint32_t &error,
                                              std::u16string_view hive = u"SYSTEM",
                                              std::size_t pieceBytes = kPieceBytes);
  // The same over bytes in memory.
  static std::unique_ptr<RegExportFile> parse(std::span<const std::uint8_t> bytes,
                                              std::uint32_t &error,
                                              std::u16string_view hive = u"SYSTEM",
                                              std::size_t pieceBytes = kPieceBytes);

  Node rootKey() const override { return 0; }
  std::vector<Node> subkeys(Node key) const override;
  std::u16string keyName(Node key) const override;
  std::optional<RegistryValue> value(Node key, std::u16string_view name) const override;
  std::optional<std::size_t> subkeyCount(Node key) const override;
  Node subkeyAt(Node key, std::size_t index) const override;
  std::optional<Node> findSubkey(Node key, std::u16string_view name) const override;

private:
  // Everything parsed lives in a few flat arrays: names in one text, value data in one byte
  // array, keys and values as small records pointing into them. A large export then costs about
  // its own size rather than a string, a map and a vector per key. The arrays are not shrunk when
  // parsing ends: a copy to the exact size would hold both at once, while the unused ends of
  // large arrays are never written and cost no memory. Offsets take 32 bits: the data of a file
  // of at most maxBytes is at most twice its size (text widened to UTF-16).
  struct Key {
    std::uint32_t nameAt = 0; // the name, then its upper-case form, in names_
    std::uint32_t nameLength = 0;
    std::uint32_t parent = 0;
    std::uint32_t firstChild = 0; // into children_, once parsing ends
    std::uint32_t childCount = 0;
    std::uint32_t firstValue = 0; // into values_, once parsing ends
    std::uint32_t valueCount = 0;
    bool deleted = false;
  };
  struct Value {
    std::uint32_t key = 0;
    std::uint32_t nameAt = 0; // the upper-case name in names_
    std::uint32_t nameLength = 0;
    std::uint32_t type = 0;
    std::uint32_t dataAt = 0;
    std::uint32_t dataLength = 0;
    bool present = false;
  };

  // An open-addressing table of indices into keys_ or values_ by a hash of owner and upper-case
  // name; it lives only while parsing, so that a key of many children or values is read in time
  // linear in its size without a map node per entry.
  class NameIndex {
  public:
    // The slot holding the index of the entry that matches, or nullptr.
    template <typename Matches> std::uint32_t *find(std::uint32_t hash, const Matches &matches) {
      if (slots_.empty()) {
        return nullptr;
      }
      const std::size_t mask = slots_.size() - 1;
      for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        if (slots_[i].entry == 0) {
          return nullptr;
        }
        if (slots_[i].hash == hash && matches(slots_[i].entry - 1)) {
          return &slots_[i].entry;
        }
      }
    }
    void insert(std::uint32_t hash, std::uint32_t index);
    void release() { std::vector<Slot>().swap(slots_); }

  private:
    struct Slot {
      std::uint32_t entry = 0; // index + 1; 0 is empty
      std::uint32_t hash = 0;
    };
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
  };

  explicit RegExportFile(std::u16string_view hive);
  std::u16string_view keyUpperName(std::uint32_t key) const;
  std::u16string_view valueUpperName(const Value &value) const;
  std::uint32_t appendName(std::u16string_view text);
  std::uint32_t child(std::uint32_t parent, std::u16string_view name, bool create);
  void readLine(std::u16string_view line, bool unicodeFile);
  // Sets the value of that name, or removes it when value is nullptr.
  void setValue(std::uint32_t key, std::u16string_view name, const RegistryValue *value);
  void finish();

  std::u16string names_;
  std::vector<std::uint8_t> data_;
  std::vector<Key> keys_;
  std::vector<Value> values_;
  std::vector<std::uint32_t> children_;
  NameIndex childIndex_;
  NameIndex valueIndex_;
  // The first value of each upper-case name, whose text later values of that name share.
  NameIndex valueNameIndex_;
  std::optional<std::uint32_t> current_;
};

} // namespace quillmark
