// Damages one file in place, one of four ways:
//   empty   cuts it to nothing
//   half    keeps its first half
//   header  inverts its first 16 bytes
//   middle  inverts the 16 bytes at its middle
// Usage: damage_file FILE empty|half|header|middle
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: damage_file FILE empty|half|header|middle\n");
    return 2;
  }
  std::vector<char> bytes;
  {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "damage_file: cannot read %s\n", argv[1]);
      return 2;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const char* way = argv[2];
  constexpr size_t kInverted = 16;
  if (std::strcmp(way, "empty") == 0) {
    bytes.clear();
  } else if (std::strcmp(way, "half") == 0) {
    bytes.resize(bytes.size() / 2);
  } else if (std::strcmp(way, "header") == 0 || std::strcmp(way, "middle") == 0) {
    const size_t count = bytes.size() < kInverted ? bytes.size() : kInverted;
    const size_t from = std::strcmp(way, "header") == 0 ? 0 : (bytes.size() - count) / 2;
    for (size_t i = from; i < from + count; ++i) bytes[i] = static_cast<char>(~bytes[i]);
  } else {
    std::fprintf(stderr, "damage_file: no way \"%s\"\n", way);
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out ? 0 : 2;
}
