// quilmarion-sample-data DIR: writes a data folder that the program runs on
// without the game's own data.
// quilmarion-sample-data --settings FILE WIDTH HEIGHT [BYTE=VALUE ...]:
// writes the settings file of a first run with that window size and those
// option bytes instead (a small window without shadow maps makes the tests
// that draw with a software renderer cheap).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/sample_data.h"
#include "tests/support/settings_image.h"

namespace {

// Asked for, the usage goes to the standard output and the run succeeds;
// after a bad command line it goes to the error output with 2.
int Usage(bool asked = false) {
  std::fprintf(asked ? stdout : stderr, "usage: quilmarion-sample-data DIR\n"
                                        "       quilmarion-sample-data --settings FILE WIDTH HEIGHT [BYTE=VALUE ...]\n");
  return asked ? 0 : 2;
}

// The whole number that `text` is up to `stop`, within low..high; false
// when it is none.
bool Number(const char* text, char stop, long low, long high, long* value, const char** rest = nullptr) {
  char* end = nullptr;
  *value = std::strtol(text, &end, 10);
  if (rest != nullptr) *rest = end;
  return end != text && *end == stop && *value >= low && *value <= high;
}

int WriteSettings(const char* path, const char* width_text, const char* height_text, char** bytes, int byte_count) {
  long width = 0, height = 0;
  if (!Number(width_text, '\0', 1, 16384, &width) || !Number(height_text, '\0', 1, 16384, &height)) return Usage();
  SettingsImage image = FirstRunImage();
  PutLe32(image, 356, static_cast<int32_t>(width));
  PutLe32(image, 360, static_cast<int32_t>(height));
  // The option bytes lie before the window size.
  for (int i = 0; i < byte_count; ++i) {
    long offset = 0, value = 0;
    const char* rest = nullptr;
    if (!Number(bytes[i], '=', 0, 355, &offset, &rest) || !Number(rest + 1, '\0', 0, 255, &value)) return Usage();
    image[static_cast<size_t>(offset)] = static_cast<uint8_t>(value);
  }
  std::FILE* file = std::fopen(path, "wb");
  bool written = file != nullptr && std::fwrite(image.data(), 1, image.size(), file) == image.size();
  if (file != nullptr) written = std::fclose(file) == 0 && written;
  if (!written) {
    std::fprintf(stderr, "quilmarion-sample-data: cannot write %s\n", path);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::strcmp(argv[1], "--settings") == 0)
    return WriteSettings(argv[2], argv[3], argv[4], argv + 5, argc - 5);
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) return Usage(true);
  // Any other switch is a mistake, never a folder name.
  if (argc != 2 || argv[1][0] == '-') return Usage();
  // The program decodes real movies; the raw logo is the tests' own.
  if (!WriteSampleData(argv[1]) || !WriteSampleEncodedLogo(argv[1])) {
    std::fprintf(stderr, "quilmarion-sample-data: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
