// The compiled-shader container reader: the chunk table and the constant
// buffers of the reflection chunk, and containers damaged every way.
#include "platform/gpu/shader_container.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sys/byte_order.h"
#include "tests/support/shader_writer.h"

namespace gpu = platform::gpu;

namespace {

std::vector<uint32_t> Reflect(const std::vector<uint8_t>& code) {
  uint32_t sizes[gpu::kMaxReflectedConstantBuffers];
  const uint32_t count = gpu::ReflectConstantBuffers(code.data(), code.size(), sizes);
  return std::vector<uint32_t>(sizes, sizes + count);
}

// Two chunks before the reflection, so that its offset is not the first.
std::vector<uint8_t> Shader() {
  return ShaderContainerWriter()
      .Chunk("ISGN", std::vector<uint8_t>(20, 1))
      .Chunk("SHEX", std::vector<uint8_t>(36, 2))
      .Reflection({{"Transforms", 192}, {"Material", 48}, {"Fog", 16}})
      .Build();
}

size_t ReflectionAt(const std::vector<uint8_t>& code) { return LoadLe32(&code[ShaderChunkOffsetAt(2)]) + 8; }

TEST(ShaderContainer, ReadsTheConstantBufferSizesInIndexOrder) {
  EXPECT_EQ(Reflect(Shader()), (std::vector<uint32_t>{192, 48, 16}));

  gpu::ContainerChunk chunk;
  const std::vector<uint8_t> code = Shader();
  ASSERT_TRUE(gpu::FindContainerChunk(code.data(), code.size(), "SHEX", &chunk));
  EXPECT_EQ(chunk.size, 36u);
  EXPECT_EQ(chunk.data[35], 2);
  EXPECT_FALSE(gpu::FindContainerChunk(code.data(), code.size(), "OSGN", &chunk));

  // A container read from a larger block ends where its header says.
  std::vector<uint8_t> padded = code;
  padded.resize(code.size() + 100, 0xEE);
  EXPECT_EQ(Reflect(padded), (std::vector<uint32_t>{192, 48, 16}));

  // Without a reflection chunk, or with one declaring none, there are no buffers.
  EXPECT_TRUE(Reflect(ShaderContainerWriter().Chunk("SHEX", {1, 2, 3, 4}).Build()).empty());
  EXPECT_TRUE(Reflect(ShaderContainerWriter().Reflection({}).Build()).empty());
}

TEST(ShaderContainer, ReadsAtMostThirtyTwoBuffers) {
  std::vector<ShaderConstantBuffer> buffers;
  for (uint32_t i = 0; i < 40; ++i) buffers.push_back({"cb" + std::to_string(i), 16 * (i + 1)});
  const std::vector<uint32_t> sizes = Reflect(ShaderContainerWriter().Reflection(buffers).Build());
  ASSERT_EQ(sizes.size(), 32u);
  EXPECT_EQ(sizes[0], 16u);
  EXPECT_EQ(sizes[31], 512u);
}

// Each case damages one count, offset or size; the container then reads as
// having no buffers, and nothing outside it is read (the sanitizer watches).
TEST(ShaderContainer, AMalformedContainerHasNoBuffers) {
  struct Case {
    const char* what;
    void (*damage)(std::vector<uint8_t>& code);
  } cases[] = {
      {"magic", [](std::vector<uint8_t>& c) { c[0] = 'X'; }},
      {"total size past the bytes",
       [](std::vector<uint8_t>& c) { StoreLe32(&c[kShaderTotalSizeAt], uint32_t(c.size() + 1)); }},
      {"total size below the header", [](std::vector<uint8_t>& c) { StoreLe32(&c[kShaderTotalSizeAt], 31); }},
      {"chunk table past the end", [](std::vector<uint8_t>& c) { StoreLe32(&c[kShaderChunkCountAt], 0x40000000); }},
      {"chunk inside the header", [](std::vector<uint8_t>& c) { StoreLe32(&c[ShaderChunkOffsetAt(2)], 8); }},
      {"chunk head past the end",
       [](std::vector<uint8_t>& c) { StoreLe32(&c[ShaderChunkOffsetAt(2)], uint32_t(c.size() - 4)); }},
      {"chunk offset wraps", [](std::vector<uint8_t>& c) { StoreLe32(&c[ShaderChunkOffsetAt(0)], 0xFFFFFFFCu); }},
      {"chunk size past the end", [](std::vector<uint8_t>& c) { StoreLe32(&c[ReflectionAt(c) - 4], 0xFFFFFFF0u); }},
      {"reflection shorter than its head", [](std::vector<uint8_t>& c) { StoreLe32(&c[ReflectionAt(c) - 4], 27); }},
      {"buffer count past the chunk",
       [](std::vector<uint8_t>& c) { StoreLe32(&c[ReflectionAt(c) + kReflectionBufferCountAt], 1000); }},
      {"buffer count that wraps",
       [](std::vector<uint8_t>& c) { StoreLe32(&c[ReflectionAt(c) + kReflectionBufferCountAt], 0xAAAAAAABu); }},
      {"buffer table past the chunk",
       [](std::vector<uint8_t>& c) { StoreLe32(&c[ReflectionAt(c) + kReflectionBufferTableAt], 0xFFFFFFF0u); }},
      {"name past the chunk",
       [](std::vector<uint8_t>& c) { StoreLe32(&c[ReflectionAt(c) + kReflectionTableStart + 24], 0x10000); }},
      {"name without its end",
       [](std::vector<uint8_t>& c) {
         // The creator text ends the chunk: its terminating zeros become letters.
         const size_t end = ReflectionAt(c) + LoadLe32(&c[ReflectionAt(c) - 4]);
         for (size_t i = ReflectionAt(c) + LoadLe32(&c[ReflectionAt(c) + 24]); i < end; ++i) c[i] = 'a';
         StoreLe32(&c[ReflectionAt(c) + kReflectionTableStart + 48], LoadLe32(&c[ReflectionAt(c) + 24]));
       }},
  };
  ASSERT_EQ(Reflect(Shader()).size(), 3u);
  for (const Case& c : cases) {
    std::vector<uint8_t> code = Shader();
    c.damage(code);
    EXPECT_TRUE(Reflect(code).empty()) << c.what;
  }
  // Fewer bytes than a header.
  const std::vector<uint8_t> code = Shader();
  uint32_t sizes[gpu::kMaxReflectedConstantBuffers];
  EXPECT_EQ(gpu::ReflectConstantBuffers(code.data(), 31, sizes), 0u);
  EXPECT_EQ(gpu::ReflectConstantBuffers(nullptr, 0, sizes), 0u);
}

}  // namespace
