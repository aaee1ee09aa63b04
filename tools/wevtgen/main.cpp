// quillmark-wevtgen: writes a provider module's manifest and message table from a readable
// description, with resource scripts that embed them.
#include "GeneratorFiles.h"
#include "ManifestDescription.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

// Creates or truncates the file. A file that cannot be opened also fails the write and throws, and
// main reports it.
void writeFile(const std::filesystem::path &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary);
  if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())))
    throw std::runtime_error("cannot write " + path.string());
}

std::string quoted(const std::filesystem::path &path) {
  // generic_string uses forward slashes, so on Windows C:\out\x.wevt becomes "C:/out/x.wevt". Any
  // quotes and backslashes that remain are escaped with a backslash.
  std::string text = path.generic_string();
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\')
      out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fputs("usage: quillmark-wevtgen DESCRIPTION OUTDIR NAME\n"
               "  writes OUTDIR/NAME.wevt (the manifest), NAME.msgtable (the message table),\n"
               "  NAME.wevt.rc and NAME.msg.rc (resource scripts embedding each; the table in\n"
               "  US English), and NAME.ln.rc: the manifest with the resource configuration of a\n"
               "  language-neutral module whose table is in its en-US language file\n",
               stderr);
    return 1;
  }
  try {
    std::ifstream in = quillmark::openDescription(argv[1]);
    const auto description = quillmark::parseManifestDescription(in);
    // An absolute directory makes the paths written into the scripts independent of the directory
    // the scripts are later compiled from.
    const std::filesystem::path dir = std::filesystem::absolute(argv[2]);
    const std::string name = argv[3];
    // Parsing has already finished, so a bad description creates neither the directory nor any
    // file.
    std::filesystem::create_directories(dir);
    const auto manifest = quillmark::writeManifest(description.manifest);
    const auto table = quillmark::messageTableBytes(description);
    writeFile(dir / (name + ".wevt"), std::string(manifest.begin(), manifest.end()));
    writeFile(dir / (name + ".msgtable"), std::string(table.begin(), table.end()));
    // LANGUAGE 0, 0 marks the manifest as language-neutral.
    writeFile(dir / (name + ".wevt.rc"),
              "LANGUAGE 0, 0\n1 WEVT_TEMPLATE " + quoted(dir / (name + ".wevt")) + "\n");
    const auto configuration = quillmark::languageNeutralConfiguration();
    writeFile(dir / (name + ".muicfg"), std::string(configuration.begin(), configuration.end()));
    writeFile(dir / (name + ".ln.rc"), "LANGUAGE 0, 0\n1 WEVT_TEMPLATE " +
                                           quoted(dir / (name + ".wevt")) + "\n1 MUI " +
                                           quoted(dir / (name + ".muicfg")) + "\n");
    // LANGUAGE 9, 1 is US English and type 11 is RT_MESSAGETABLE, which matches the en-US language
    // file that the configuration names.
    writeFile(dir / (name + ".msg.rc"),
              "LANGUAGE 9, 1\n1 11 " + quoted(dir / (name + ".msgtable")) + "\n");
  } catch (const std::exception &error) {
    // Every failure, a write failure included, is reported against the description's path.
    std::cerr << "quillmark-wevtgen: " << argv[1] << ": " << error.what() << "\n";
    return 1;
  }
  return 0;
}
