// quilmarion-sample-data DIR: writes a data folder that the program runs on
// without the game's own data.
#include <cstdio>

#include "tests/support/sample_data.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quilmarion-sample-data DIR\n");
    return 2;
  }
  // The program decodes real movies; the raw logo is the tests' own.
  if (!WriteSampleData(argv[1]) || !WriteSampleEncodedLogo(argv[1])) {
    std::fprintf(stderr, "quilmarion-sample-data: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
