// The ".ssf" vertex declaration over any text, with layout flags 0, the
// model vertices' flags and every flag: nothing is read or written outside
// the text and its terminating zero (the input is copied to a block of
// exactly that size), at most 16 elements come back, each with a device
// format, a semantic inside the text, and an offset that is either the
// device's packing (flags 0) or inside the widest vertex.
#include <cstring>
#include <vector>

#include "fuzz/harness.h"
#include "graphics/device/vertex_decl.h"
#include "tests/support/shader_writer.h"

void FuzzSetUp() {}

void FuzzSeeds(FuzzSeedList& seeds) {
  seeds.Add(SsfText({{"F32", 4, "position", "POSITION"}, {"S8N", 4, "normal", "NORMAL"},
                     {"U8N", 4, "color", "COLOR"}, {"U8N", 4, "color2", "COLOR1"}, {"F32", 2, "uv", "TEXCOORD"},
                     {"U8N", 4, "weights", "BLENDWEIGHT"}, {"U8", 4, "bones", "BLENDINDICES"}}));
  seeds.Add(SsfText({{"F16", 2, "a", "PSIZE"}, {"S16N", 1, "b", "TANGENT7"}, {"U32", 3, "c,d", "BINORMAL"}}, "\n"));
  seeds.Add(std::string_view("[SHADER]\r\nx\r\n[INPUT]\r\nF32,3,p,POSITIONT\rU8,2,q,\n[OUTPUT]\r\nF32,4,o,COLOR"));
  seeds.Add(std::string_view("[INPUT]\n"));
}

void FuzzInput(const uint8_t* data, size_t size) {
  constexpr uint32_t kWidestVertex = 160;  // every element of the 16 bits
  for (uint32_t flags : {0u, kMeshLayoutFlags, 0xFFFFu}) {
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    VertexDeclElements decl;
    ParseVertexDecl(text.data(), static_cast<uint32_t>(size), flags, &decl);
    FuzzCheck(decl.count <= kMaxDeclElements, "more than 16 elements");
    const char* begin = text.data();
    const char* end = begin + text.size();
    for (uint32_t i = 0; i < decl.count; ++i) {
      const platform::gpu::InputElement& e = decl.elements[i];
      FuzzCheck(e.semantic >= begin && e.semantic < end, "a semantic outside the text");
      FuzzCheck(std::memchr(e.semantic, 0, static_cast<size_t>(end - e.semantic)) != nullptr,
                "a semantic that does not end");
      FuzzCheck(platform::gpu::FormatBytes(e.format) != 0, "an element without a device format");
      FuzzCheck(e.semantic_index <= 9, "an index of more than one digit");
      if (flags == 0) {
        FuzzCheck(e.offset == platform::gpu::kAppendAligned, "an offset without layout flags");
      } else {
        FuzzCheck(e.offset < kWidestVertex && e.offset % 4 == 0, "an offset outside the vertex");
      }
    }
  }
}
