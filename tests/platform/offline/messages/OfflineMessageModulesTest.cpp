/*
 * Exercises OfflineMessageModules, which loads Windows modules from a temporary folder laid out as
 * a Windows root and formats their message-table text as the system's message formatting call
 * does. The fixture copies three test modules into System32. Each test builds a modules object
 * from a WindowsPathMapper over that root and a user language, then loads a module by its Windows
 * path, formats one id and frees the module through the format helper. Results are checked as
 * text, as error codes, and through filesRead and loadedCount, which show how often files are read
 * and whether handles stay open. An optional OfflineRegistry steers which language folder supplies
 * messages for a module that keeps them in a separate language file.
 */
#include "platform/offline/messages/OfflineMessageModules.h"
#include "platform/ErrorCodes.h"
#include "platform/offline/registry/OfflineRegistry.h"

#include "TempFolder.h"
#include "TestModules.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using test::TempFolder;

// These are the default flags: search the module, fall back to the system table, leave inserts as
// text, and take arguments as an array; later tests clear single flags to see what each one
// changes.
constexpr std::uint32_t kFlags = kFormatMessageFromHModule | kFormatMessageFromSystem |
                                 kFormatMessageIgnoreInserts | kFormatMessageArgumentArray;
// kHello exists in both the English and the German table of quilltest, with different text;
// kEnglishOnly exists only in the English one.
constexpr std::uint32_t kHello = 0x40000100;
constexpr std::uint32_t kEnglishOnly = 0xC0000101;

class OfflineMessageModulesTest : public ::testing::Test {
protected:
  // Only System32 is made here; tests that need kernel modules or language files add them
  // themselves.
  OfflineMessageModulesTest() {
    const auto system32 = root.path() / "System32";
    std::filesystem::create_directories(system32);
    for (const auto *name : {"quilltest.dll", "quilltest64.dll", "quilltest-ansi.dll"}) {
      std::filesystem::copy_file(testing::testModule(name), system32 / name);
    }
  }

  // The text of id through a module, or the error.
  std::pair<std::u16string, std::uint32_t> format(OfflineMessageModules &modules,
                                                  const std::u16string &path, std::uint32_t id,
                                                  std::uint32_t flags = kFlags,
                                                  std::uint32_t bufferChars = 4096) {
    std::uint32_t error = 0;
    const ModuleHandle module = modules.loadAsDataFile(path, error);
    EXPECT_NE(module, kNoModule) << error;
    // The buffer has exactly bufferChars characters, so a buffer too short for the text can be
    // tried.
    std::u16string buffer(bufferChars, u'\0');
    const std::uint32_t count = modules.formatMessage(flags, module, id, kLangUserDefault,
                                                      buffer.data(), bufferChars, error);
    // Every call frees what it loaded, so a test's calls leave loadedCount as they found it.
    EXPECT_TRUE(modules.freeLibrary(module));
    buffer.resize(count);
    // count is the number of characters written and trims the buffer; the error is passed on only
    // when count is zero, so a success returns 0 as its second value.
    return {buffer, count == 0 ? error : 0};
  }

  // Owns the temporary root; each modules object maps Windows paths into it through its
  // WindowsPathMapper.
  TempFolder root;
};

// One file named many ways is read once; a changed file is read again.
TEST_F(OfflineMessageModulesTest, AModuleIsReadOnceWhateverItsNameUntilItChanges) {
  // 0x0409 is the user language passed to the modules object.
  OfflineMessageModules modules(WindowsPathMapper(root.path()), 0x0409);
  // One file is spelled four ways: with changed case, with forward slashes and a .. step, with a .
  // step, and without a drive letter.
  const std::u16string names[] = {
      u"C:\\WINDOWS\\System32\\quilltest.dll",
      u"c:\\windows\\SYSTEM32\\QUILLTEST.DLL",
      u"C:/Windows/system32/../System32/quilltest.dll",
      u"\\WINDOWS\\.\\System32\\quilltest.dll",
  };
  // The 32 formats each load and free the module, yet the file is read only once, so what was read
  // outlives freeLibrary and all four spellings reach it.
  for (int round = 0; round < 8; ++round)
    for (const auto &name : names)
      EXPECT_EQ(format(modules, name, 1).first, u"Disk\r\n");
  EXPECT_EQ(modules.filesRead(), 1u);
  // Another size: read again.
  const auto file = root.path() / "System32" / "quilltest.dll";
  // Growing the file by 512 bytes changes only its size, and that is enough for the next load to
  // read it again though its text is the same.
  std::filesystem::resize_file(file, std::filesystem::file_size(file) + 512);
  EXPECT_EQ(format(modules, names[0], 1).first, u"Disk\r\n");
  EXPECT_EQ(modules.filesRead(), 2u);
}

TEST_F(OfflineMessageModulesTest, FormatsMessagesOfBuiltModulesWithInsertsLeftInPlace) {
  OfflineMessageModules modules(WindowsPathMapper(root.path()), 0x0409);
  // The three copied modules are named in different case and slash styles, and all must give the
  // same text.
  for (const auto *path :
       {u"C:\\WINDOWS\\System32\\quilltest.dll", u"c:\\windows\\SYSTEM32\\QUILLTEST64.DLL",
        u"C:/Windows/system32/quilltest-ansi.dll"}) {
    const auto [text, error] = format(modules, path, kHello);
    EXPECT_EQ(error, 0u);
    // The %1, %2, %% and lone % stay as written because inserts are ignored.
    EXPECT_EQ(text, u"Hello %1, you have %2 new items.\r\n\r\nSecond line with 100%% and %.\r\n");
    EXPECT_EQ(format(modules, path, 1).first, u"Disk\r\n");
  }
  // Every load was freed by the helper, so no module remains loaded.
  EXPECT_EQ(modules.loadedCount(), 0u);
}

TEST_F(OfflineMessageModulesTest, TheUsersLanguageIsChosenWhenTheModuleHasIt) {
  // With 0x0407 as the user language, the module's German table is taken for kHello.
  OfflineMessageModules modules(WindowsPathMapper(root.path()), 0x0407);
  EXPECT_EQ(format(modules, u"C:\\WINDOWS\\System32\\quilltest.dll", kHello).first,
            u"Hallo %1\r\n");
  // The German text ends before anything is written; the call fails as the system's does.
  EXPECT_EQ(format(modules, u"C:\\WINDOWS\\System32\\quilltest.dll", kEnglishOnly).second,
            kErrorNoWorkDone);
  // A second object with 0x0409 finds kEnglishOnly, whose text has no trailing line break.
  OfflineMessageModules english(WindowsPathMapper(root.path()), 0x0409);
  EXPECT_EQ(format(english, u"C:\\WINDOWS\\System32\\quilltest.dll", kEnglishOnly).first,
            u"Only in English: %1");
}

TEST_F(OfflineMessageModulesTest, TheSystemTableIsTheRootsOwnKernelModule) {
  // Id 2 is not in quilltest's own table, so it can come only from the system table.
  const std::u16string module = u"C:\\WINDOWS\\System32\\quilltest.dll";
  {
    OfflineMessageModules modules(WindowsPathMapper(root.path()), 0x0409);
    // With no kernel module under the root, the fallback to the system table finds nothing.
    EXPECT_EQ(format(modules, module, 2).second, kErrorMessageNotFound);
  }
  // An unreadable kernelbase.dll beside it does not stop the system text from being found in
  // KERNEL32.DLL, which is written in upper case.
  root.write("System32/kernelbase.dll", "no image");
  std::filesystem::copy_file(testing::testModule("kernel32.dll"),
                             root.path() / "System32" / "KERNEL32.DLL");
  OfflineMessageModules modules(WindowsPathMapper(root.path()), 0x0409);
  EXPECT_EQ(format(modules, module, 2).first, u"The system cannot find the file specified.\r\n");
  // Clearing the system flag leaves only the module's own table, which lacks id 2.
  EXPECT_EQ(format(modules, module, 2, kFlags & ~kFormatMessageFromSystem).second,
            kErrorMessageNotFound);
  // Id 3 is in neither table.
  EXPECT_EQ(format(modules, module, 3).second, kErrorMessageNotFound);
}

TEST_F(OfflineMessageModulesTest, ShortBufferAndUnsupportedCallsFail) {
  OfflineMessageModules modules(WindowsPathMapper(root.path()), 0x0409);
  const std::u16string module = u"C:\\WINDOWS\\System32\\quilltest.dll";
  // Disk\r\n has six characters. A six-character buffer fails and a seven-character buffer
  // succeeds, so room for one more character is required.
  EXPECT_EQ(format(modules, module, 1, kFlags, 6).second, kErrorInsufficientBuffer);
  EXPECT_EQ(format(modules, module, 1, kFlags, 7).first, u"Disk\r\n");
  // A request to expand inserts is refused outright rather than formatted.
  EXPECT_EQ(format(modules, module, 1, kFlags & ~kFormatMessageIgnoreInserts).second,
            kErrorInvalidParameter);
}

// notes.txt starts like an image but is not one, so it is a bad format; a folder named .dll counts
// as missing.
TEST_F(OfflineMessageModulesTest, LoadingFailsForMissingForeignAndOutsideFiles) {
  root.write("System32/notes.txt", "MZ but nothing more");
  std::filesystem::create_directories(root.path() / "System32" / "folder.dll");
  OfflineMessageModules modules(WindowsPathMapper(root.path()), 0x0409);
  // The other folder, the other drive, the .. chain that ends in another folder, the relative path
  // and the empty path all count as not found.
  const struct {
    std::u16string_view path;
    std::uint32_t error;
  } cases[] = {
      {u"C:\\WINDOWS\\System32\\missing.dll", kErrorFileNotFound},
      {u"C:\\WINDOWS\\System32\\notes.txt", kErrorBadExeFormat},
      {u"C:\\WINDOWS\\System32\\folder.dll", kErrorFileNotFound},
      {u"C:\\Other\\System32\\quilltest.dll", kErrorFileNotFound},
      {u"D:\\WINDOWS\\System32\\quilltest.dll", kErrorFileNotFound},
      {u"C:\\WINDOWS\\..\\..\\WINDOWS2\\System32\\quilltest.dll", kErrorFileNotFound},
      {u"System32\\quilltest.dll", kErrorFileNotFound},
      {u"", kErrorFileNotFound},
  };
  for (const auto &c : cases) {
    std::uint32_t error = 0;
    EXPECT_EQ(modules.loadAsDataFile(std::u16string(c.path), error), kNoModule);
    EXPECT_EQ(error, c.error);
  }
  // A handle that loadAsDataFile never returned is refused.
  EXPECT_FALSE(modules.freeLibrary(0x1234));
  // No case loaded anything, so nothing is left open.
  EXPECT_EQ(modules.loadedCount(), 0u);
}

// A provider's module without a table of its own finds its messages in the language file of the
// system's preferred language, else of en-US; its manifest names the messages of its events.
TEST_F(OfflineMessageModulesTest, AModuleWithoutTableUsesItsLanguageFile) {
  const auto system32 = root.path() / "System32";
  // The module is copied under a mixed-case name, and its language file under an en-us folder with
  // a .DLL.mui suffix, so both must be found whatever their case.
  std::filesystem::copy_file(testing::testModule("quillnet.dll"), system32 / "QuillNet.dll");
  std::filesystem::create_directories(system32 / "en-us");
  std::filesystem::copy_file(testing::testModule("en-US/quillnet.dll.mui"),
                             system32 / "en-us" / "quillnet.DLL.mui");
  // A German language file that is a different table: chosen only when German is preferred.
  std::filesystem::create_directories(system32 / "de-DE");
  std::filesystem::copy_file(testing::testModule("quilltest.dll"),
                             system32 / "de-DE" / "quillnet.dll.mui");
  // kOpened is only in the en-US language file, and kHello only in the German file, which is
  // quilltest's table.
  const std::u16string path = u"C:\\Windows\\System32\\quillnet.dll";
  constexpr std::uint32_t kOpened = 0xB0010064;
  {
    // With no registry, en-US is taken, so kOpened is found and kHello is not.
    OfflineMessageModules modules(WindowsPathMapper(root.path()), 0x0409);
    EXPECT_EQ(format(modules, path, kOpened).first,
              u"The connection to %1 was opened on port %2.\r\n");
    EXPECT_EQ(format(modules, path, kHello).second, kErrorMessageNotFound);
  }
  // Each case writes a SYSTEM export with one language setting; german says whether the de-DE file
  // should be chosen.
  struct Case {
    const char *what;
    std::string registry;
    bool german;
  } cases[] = {
      {"preferred UI language",
       "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\MUI\\Settings]\n"
       "\"PreferredUILanguages\"=hex(7):64,00,65,00,2d,00,44,00,45,00,00,00,00,00\n",
       true},
      {"install language",
       "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Nls\\Language]\n"
       "\"InstallLanguage\"=\"0407\"\n",
       true},
      {"a language without a folder",
       "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Nls\\Language]\n"
       "\"InstallLanguage\"=\"040C\"\n",
       false},
  };
  // Each case builds a new registry and modules object from its own export, so no earlier case
  // affects it.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The user language stays 0x0409 in every case, so only the registry decides the folder.
    root.write("System32/config/SYSTEM.reg", "Windows Registry Editor Version 5.00\n" + c.registry);
    OfflineRegistry registry{WindowsPathMapper(root.path())};
    OfflineMessageModules modules(WindowsPathMapper(root.path()), 0x0409, &registry);
    // Exactly one of the two ids succeeds, depending on which language file was taken.
    EXPECT_EQ(format(modules, path, kHello).second == 0, c.german);
    EXPECT_EQ(format(modules, path, kOpened).second == 0, !c.german);
    // Whatever the registry says, en-US stays the last folder in the list.
    EXPECT_EQ(modules.languageFolders().back(), u"en-US");
  }
}

TEST_F(OfflineMessageModulesTest, TheManifestNamesTheMessagesOfAnEvent) {
  const auto system32 = root.path() / "System32";
  // No language file is copied here; the manifest is read from the module itself.
  std::filesystem::copy_file(testing::testModule("quillnet.dll"), system32 / "quillnet.dll");
  OfflineMessageModules modules(WindowsPathMapper(root.path()), 0x0409);
  std::uint32_t error = 0;
  const ModuleHandle module = modules.loadAsDataFile(u"C:\\Windows\\System32\\quillnet.dll", error);
  ASSERT_NE(module, kNoModule);
  const auto provider = *guidFromText(u"{8F6B2C1A-3D4E-4F50-9A1B-2C3D4E5F6A7B}");
  MessageModules::ManifestMessages found;
  // Event 100 version 1 gives its own message and its task's message.
  ASSERT_TRUE(modules.manifestMessages(module, provider, 100, 1, found));
  EXPECT_EQ(found.event, 0xB0010064u);
  EXPECT_EQ(found.task, 0x70000001u);
  // Version 0 of the same event has a message of its own.
  ASSERT_TRUE(modules.manifestMessages(module, provider, 100, 0, found));
  EXPECT_EQ(found.event, 0xB0000064u);
  // A version the manifest lacks gives no result.
  EXPECT_FALSE(modules.manifestMessages(module, provider, 100, 2, found));
  EXPECT_FALSE(modules.manifestMessages(module, ProviderGuid{}, 100, 0, found));
  const ModuleHandle plain = modules.loadAsDataFile(u"C:\\Windows\\System32\\quilltest.dll", error);
  // quilltest.dll has a message table but no manifest, so it gives no manifest messages.
  EXPECT_FALSE(modules.manifestMessages(plain, provider, 100, 0, found));
  modules.freeLibrary(plain);
  modules.freeLibrary(module);
  // Once freed, the handle no longer reaches the manifest.
  EXPECT_FALSE(modules.manifestMessages(module, provider, 100, 0, found));
}

} // namespace
} // namespace quillmark
