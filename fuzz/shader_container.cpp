// The compiled-shader container reader over any bytes: nothing is read
// outside them (the input is copied to a block of exactly its size); at most
// 32 buffer sizes come back and a container that yields buffers has its
// reflection chunk; the result does not depend on bytes after the
// container's stated end; signature elements and program tokens lie inside
// their chunks, with every name ending there; a container taken as sound
// is exactly the bytes given and keeps its checksum.
#include <cstring>
#include <vector>

#include "fuzz/harness.h"
#include "platform/gpu/shader_container.h"
#include "tests/support/shader_writer.h"

namespace gpu = platform::gpu;

void FuzzSetUp() {}

void FuzzSeeds(FuzzSeedList& seeds) {
  seeds.Add(ShaderContainerWriter().Reflection({{"Transforms", 192}, {"Material", 48}}).Build());
  seeds.Add(ShaderContainerWriter()
                .Chunk("ISGN", std::vector<uint8_t>(24, 0))
                .Chunk("SHEX", std::vector<uint8_t>(40, 7))
                .Reflection({{"a", 16}, {"b", 32}, {"c", 4096}})
                .Build());
  std::vector<ShaderConstantBuffer> many;
  for (uint32_t i = 0; i < 34; ++i) many.push_back({"cb", 16 * i});
  seeds.Add(ShaderContainerWriter().Reflection(many).Build());
  seeds.Add(ShaderContainerWriter().Chunk("SHEX", {1, 2, 3, 4}).Build());
  const std::vector<SsfElement> inputs = {{"F32", 3, "p", "POSITION"}, {"U8N", 4, "c", "COLOR1"}};
  seeds.Add(ShaderContainerWriter()
                .Reflection({{"Transforms", 192}})
                .InputSignature(SsfInputSignature(inputs))
                .OutputSignature({{"SV_Position", 0, kSystemPosition, 3, 0, 0xF, 0xF}})
                .Program(gpu::ProgramType::Vertex, 4, 0, {kProgramReturn, 5, 6})
                .Build());
  seeds.Add(MinimalShader(gpu::ProgramType::Hull));
}

namespace {

bool Inside(const uint8_t* p, size_t bytes, const std::vector<uint8_t>& code) {
  return p >= code.data() && bytes <= code.size() && p <= code.data() + code.size() - bytes;
}

void CheckSignature(const std::vector<uint8_t>& code, const char tag[4]) {
  gpu::Signature signature;
  if (!gpu::ReadSignature(code.data(), code.size(), tag, &signature)) return;
  FuzzCheck(Inside(signature.chunk.data, signature.chunk.size, code), "a signature that leaves the container");
  const uint8_t* chunk_end = signature.chunk.data + signature.chunk.size;
  for (uint32_t i = 0; i < signature.count; ++i) {
    const gpu::SignatureElement e = gpu::SignatureElementAt(signature, i);
    const auto* name = reinterpret_cast<const uint8_t*>(e.semantic);
    FuzzCheck(name >= signature.chunk.data && name < chunk_end, "a semantic outside its chunk");
    FuzzCheck(std::memchr(name, 0, static_cast<size_t>(chunk_end - name)) != nullptr,
              "a semantic that does not end in its chunk");
  }
}

}  // namespace

void FuzzInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> code(data, data + size);
  uint32_t sizes[gpu::kMaxReflectedConstantBuffers];
  const uint32_t count = gpu::ReflectConstantBuffers(code.data(), code.size(), sizes);
  FuzzCheck(count <= gpu::kMaxReflectedConstantBuffers, "more buffers than a reflection gives");
  if (count > 0) {
    gpu::ContainerChunk chunk;
    FuzzCheck(gpu::FindContainerChunk(code.data(), code.size(), "RDEF", &chunk),
              "buffers without a reflection chunk");
    FuzzCheck(Inside(chunk.data, chunk.size, code), "a chunk that leaves the container");
    // Bytes after the container change nothing.
    std::vector<uint8_t> longer = code;
    longer.resize(code.size() + 64, 0xA5);
    uint32_t again[gpu::kMaxReflectedConstantBuffers];
    FuzzCheck(gpu::ReflectConstantBuffers(longer.data(), longer.size(), again) == count &&
                  std::memcmp(sizes, again, count * sizeof(uint32_t)) == 0,
              "bytes after the container change what is read");
  }

  CheckSignature(code, "ISGN");
  CheckSignature(code, "OSGN");
  gpu::ProgramInfo program;
  if (gpu::ReadProgram(code.data(), code.size(), &program))
    FuzzCheck(Inside(program.tokens, size_t{program.token_count} * 4, code), "program tokens past their chunk");

  uint8_t checksum[gpu::kContainerChecksumBytes];
  gpu::ComputeContainerChecksum(code.data(), code.size(), checksum);
  if (gpu::IsSoundContainer(code.data(), code.size())) {
    FuzzCheck(std::memcmp(checksum, code.data() + gpu::kContainerChecksumAt, sizeof(checksum)) == 0,
              "a sound container whose checksum differs");
    std::vector<uint8_t> longer = code;
    longer.push_back(0);
    FuzzCheck(!gpu::IsSoundContainer(longer.data(), longer.size()), "a sound container with bytes after its end");
  }
}
