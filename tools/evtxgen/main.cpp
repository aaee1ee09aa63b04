// quillmark-evtxgen: writes an .evtx log file from a readable description.
#include "EvtxDescription.h"
#include "GeneratorFiles.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

int main(int argc, char **argv) {
  // Exactly two arguments are taken: the description and the output path.
  if (argc != 3) {
    std::fputs("usage: quillmark-evtxgen DESCRIPTION OUTPUT\n", stderr);
    return 1;
  }
  // Any exception from opening, parsing, generating or writing ends the run with its message and
  // status 1.
  try {
    std::ifstream in = quillmark::openDescription(argv[1]);
    const quillmark::EvtxDescription d = quillmark::parseEvtxDescription(in);
    const std::vector<std::uint8_t> bytes = quillmark::writeEvtxLog(d.events, d.layout);
    quillmark::writeOutput(argv[2], bytes);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "quillmark-evtxgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
