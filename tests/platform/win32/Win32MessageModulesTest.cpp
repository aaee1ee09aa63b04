// Message modules through the system (LoadLibraryExW as data file, FormatMessageW, FreeLibrary),
// and the fidelity check of the offline layer: for every message of the sample's modules and of
// the test modules, the offline formatting gives the system's text, length and failure.
#include "platform/win32/Win32MessageModules.h"

#include "platform/ErrorCodes.h"
#include "platform/offline/messages/OfflineMessageModules.h"
#include "platform/offline/messages/PeImage.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>

namespace quillmark {
namespace {

namespace fs = std::filesystem;

// The reader's call: module and system tables, inserts left alone, language 0x0400.
constexpr std::uint32_t kReaderFlags = 0x3A00;

// On Windows wchar_t is 16 bits wide, so each UTF-16 unit carries over unchanged.
std::u16string toU16(const fs::path &path) {
  const std::wstring wide = path.wstring();
  return std::u16string(wide.begin(), wide.end());
}

std::string narrow(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text) {
    if (c == u'\r')
      out += "\\r";
    else if (c == u'\n')
      out += "\\n";
    else if (c < 0x20 || c > 0x7E)
      out += "\\u" + std::to_string(static_cast<unsigned>(c));
    else
      out += static_cast<char>(c);
  }
  return out;
}

// Every message number in the module's message tables, all languages together.
std::set<std::uint32_t> messageIds(const fs::path &file) {
  // Reads the whole file; a file that does not parse as a PE image gives an empty set.
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  std::set<std::uint32_t> ids;
  const auto image = PeImage::parse(bytes);
  if (!image)
    return ids;
  std::uint32_t error = 0;
  // Assembles a little-endian 32-bit value; the top byte is widened before the shift by 24 so it
  // never shifts into the sign bit of an int.
  auto read32 = [](std::span<const std::uint8_t> data, std::size_t at) {
    return static_cast<std::uint32_t>(data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                                      static_cast<std::uint32_t>(data[at + 3]) << 24);
  };
  for (const PeImage::Resource &table : image->resources(kResourceTypeMessageTable, 1, error)) {
    if (table.data.size() < 4)
      continue;
    // A message table starts with a 32-bit block count, followed by 12-byte entries whose first
    // two fields are the lowest and highest message number; the loop stops at the count or where
    // an entry would run past the data.
    const std::uint32_t blocks = read32(table.data, 0);
    for (std::uint32_t b = 0; b < blocks && 4 + 12 * (b + 1) <= table.data.size(); ++b) {
      const std::uint32_t low = read32(table.data, 4 + 12 * b);
      const std::uint32_t high = read32(table.data, 8 + 12 * b);
      // A 64-bit counter cannot wrap when high is 0xFFFFFFFF, and at most 4096 numbers are taken
      // per block; low 1000 and high 1005 give six numbers.
      for (std::uint64_t id = low; id <= high && id - low < 4096; ++id)
        ids.insert(static_cast<std::uint32_t>(id));
    }
  }
  return ids;
}

// The defaulted comparison makes two answers equal only when length, text and error all match.
struct Answer {
  std::uint32_t length = 0;
  std::u16string text;
  std::uint32_t error = 0;

  bool operator==(const Answer &) const = default;
};

Answer format(MessageModules &modules, ModuleHandle module, std::uint32_t id,
              std::uint32_t bufferChars) {
  // Allocates one character more than the capacity passed on, so the vector stays valid whatever
  // the call writes within its stated size.
  std::vector<char16_t> buffer(bufferChars + 1, u'\0');
  Answer answer;
  answer.length = modules.formatMessage(kReaderFlags, module, id, kLangUserDefault, buffer.data(),
                                        bufferChars, answer.error);
  if (answer.length > 0)
    answer.text.assign(buffer.data(), answer.length);
  else
    answer.error = answer.error != 0 ? answer.error : 0xFFFFFFFF;
  return answer;
}

std::string describe(const Answer &answer) {
  if (answer.length == 0)
    return "failure " + std::to_string(answer.error);
  return std::to_string(answer.length) + " \"" + narrow(answer.text) + "\"";
}

// One folder of modules, seen by the offline layer as the Windows folder C:\WINDOWS.
struct ModuleFolder {
  fs::path root;
  std::vector<fs::path> files; // relative to root
};

// Collects the .dll and .sys files under the sample root and the test modules folder; an iteration
// error ends that folder's walk, keeping the files found so far.
std::vector<ModuleFolder> moduleFolders() {
  std::vector<ModuleFolder> folders;
  for (const fs::path &root : {fs::path(QM_SAMPLE_ROOT_FOR_TESTS), fs::path(QM_TEST_MODULES_DIR)}) {
    ModuleFolder folder{fs::absolute(root), {}};
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder.root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      const std::string extension = it->path().extension().string();
      if (it->is_regular_file() && (extension == ".dll" || extension == ".sys"))
        folder.files.push_back(fs::relative(it->path(), folder.root));
    }
    folders.push_back(folder);
  }
  return folders;
}

TEST(Win32MessageModules, LoadFormatAndFreeASampleModule) {
  const fs::path file =
      fs::absolute(fs::path(QM_SAMPLE_ROOT_FOR_TESTS) / "System32" / "quillsvc.dll");
  if (!fs::exists(file))
    GTEST_SKIP() << "sample not generated";
  Win32MessageModules modules;
  std::uint32_t error = 0;
  const ModuleHandle module = modules.loadAsDataFile(toU16(file), error);
  ASSERT_NE(module, kNoModule) << error;
  EXPECT_EQ(error, 0u);
  const std::set<std::uint32_t> ids = messageIds(file);
  ASSERT_FALSE(ids.empty());
  const Answer first = format(modules, module, *ids.begin(), 4096);
  EXPECT_GT(first.length, 0u) << describe(first);
  // Too small a buffer fails with 122, as the reader relies on for long messages.
  const Answer cut = format(modules, module, *ids.begin(), 2);
  EXPECT_EQ(cut.length, 0u);
  EXPECT_EQ(cut.error, kErrorInsufficientBuffer);
  EXPECT_TRUE(modules.freeLibrary(module));
}

TEST(Win32MessageModules, MissingOrNonModuleFilesDoNotLoad) {
  Win32MessageModules modules;
  const fs::path notModule =
      fs::absolute(fs::path(QM_SAMPLE_ROOT_FOR_TESTS) / "System32" / "config" / "SYSTEM.reg");
  for (const std::u16string &path :
       {std::u16string(u"C:\\qm-no-such-folder\\none.dll"), toU16(notModule)}) {
    std::uint32_t error = 0;
    EXPECT_EQ(modules.loadAsDataFile(path, error), kNoModule);
    EXPECT_NE(error, 0u);
  }
}

// The fidelity check. Both layers get the same module, number, flags, language and buffer; the
// answers must agree in length, text and, for failures, the error code.
TEST(Win32MessageModules, OfflineLayerFormatsEveryMessageAsTheSystemDoes) {
  int compared = 0;
  std::ostringstream differences;
  int differing = 0;
  for (const ModuleFolder &folder : moduleFolders()) {
    Win32MessageModules system;
    // The offline layer maps C:\WINDOWS onto the folder's root, so the Windows-style path built
    // below names the same file the system loads.
    OfflineMessageModules offline{WindowsPathMapper(folder.root)};
    for (const fs::path &relative : folder.files) {
      const fs::path file = folder.root / relative;
      std::uint32_t error = 0;
      const ModuleHandle systemModule = system.loadAsDataFile(toU16(file), error);
      ASSERT_NE(systemModule, kNoModule) << file.string() << ": " << error;
      fs::path windowsPath = fs::path("C:\\WINDOWS") / relative;
      const ModuleHandle offlineModule =
          offline.loadAsDataFile(toU16(windowsPath.make_preferred()), error);
      ASSERT_NE(offlineModule, kNoModule) << windowsPath.string() << ": " << error;
      for (const std::uint32_t id : messageIds(file)) {
        // The large buffer compares full texts; the 16-character buffer compares how each layer
        // fails, or succeeds, when a message does not fit.
        for (const std::uint32_t bufferChars : {4096u, 16u}) {
          const Answer fromSystem = format(system, systemModule, id, bufferChars);
          const Answer fromOffline = format(offline, offlineModule, id, bufferChars);
          ++compared;
          if (fromSystem == fromOffline)
            continue;
          // Only the first 20 differences are described, but every one is counted.
          if (++differing <= 20)
            differences << "\n  " << relative.string() << " 0x" << std::hex << id << std::dec
                        << " (buffer " << bufferChars << "): system " << describe(fromSystem)
                        << ", offline " << describe(fromOffline);
        }
      }
      system.freeLibrary(systemModule);
      offline.freeLibrary(offlineModule);
    }
  }
  std::printf("message fidelity: %d answers compared\n", compared);
  // Requiring more than 40 answers keeps the test from passing when no modules or messages were
  // found.
  EXPECT_GT(compared, 40);
  EXPECT_EQ(differing, 0) << differences.str();
}

} // namespace
} // namespace quillmark
