// quillmark-evtxgen: writes an .evtx log file from a readable description.
#include "EvtxDescription.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fputs("usage: quillmark-evtxgen DESCRIPTION OUTPUT\n", stderr);
    return 1;
  }
  try {
    std::ifstream in(argv[1]);
    if (!in)
      throw std::runtime_error("cannot read the description");
    const quillmark::EvtxDescription d = quillmark::parseEvtxDescription(in);
    const std::vector<std::uint8_t> bytes = quillmark::writeEvtxLog(d.events, d.layout);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out)
      throw std::runtime_error("cannot write the output");
  } catch (const std::exception &e) {
    std::fprintf(stderr, "quillmark-evtxgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
