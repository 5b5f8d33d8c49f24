// kestrova-shader-asm IN OUT: assembles the text of a shader model 4.0
// program into a compiled-shader container with its reflection, signatures
// and checksum.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/support/shader_writer.h"
#include "tools/shader_asm/shader_asm.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kestrova-shader-asm IN OUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kestrova-shader-asm: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  AssembledShader shader;
  std::string error;
  if (!AssembleShader(text.str(), &shader, &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::vector<uint8_t> container = BuildShaderContainer(shader);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(container.data()), static_cast<std::streamsize>(container.size()));
  if (!out) {
    std::fprintf(stderr, "kestrova-shader-asm: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
