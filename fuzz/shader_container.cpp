// The compiled-shader container reader over any bytes: nothing is read
// outside them (the input is copied to a block of exactly its size), at most
// 32 buffer sizes come back, the result does not depend on bytes after the
// container's stated end, and a container that yields buffers has its
// reflection chunk.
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
}

void FuzzInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> code(data, data + size);
  uint32_t sizes[gpu::kMaxReflectedConstantBuffers];
  const uint32_t count = gpu::ReflectConstantBuffers(code.data(), code.size(), sizes);
  FuzzCheck(count <= gpu::kMaxReflectedConstantBuffers, "more buffers than a reflection gives");
  if (count == 0) return;
  gpu::ContainerChunk chunk;
  FuzzCheck(gpu::FindContainerChunk(code.data(), code.size(), "RDEF", &chunk), "buffers without a reflection chunk");
  FuzzCheck(chunk.data >= code.data() && chunk.data + chunk.size <= code.data() + code.size(),
            "a chunk that leaves the container");
  // Bytes after the container change nothing.
  std::vector<uint8_t> longer = code;
  longer.resize(code.size() + 64, 0xA5);
  uint32_t again[gpu::kMaxReflectedConstantBuffers];
  FuzzCheck(gpu::ReflectConstantBuffers(longer.data(), longer.size(), again) == count &&
                std::memcmp(sizes, again, count * sizeof(uint32_t)) == 0,
            "bytes after the container change what is read");
}
