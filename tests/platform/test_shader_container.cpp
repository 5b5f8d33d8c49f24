// The compiled-shader container reader: the chunk table, the constant
// buffers of the reflection chunk, the signatures, the program chunk and the
// checksum, and containers damaged every way.
#include "platform/gpu/shader_container.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/sys/byte_order.h"
#include "tests/support/shader_writer.h"

namespace gpu = platform::gpu;

namespace {

// Copies out only the first `count` entries: `sizes` starts uninitialised, so anything past what
// the reader reported is garbage. The array has room for exactly kMaxReflectedConstantBuffers,
// which makes that limit the reader's bound on writing as well as on its return value.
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

// Gives where the reflection chunk's data starts. The table entry points at the chunk's head, a
// four-byte tag and a 32-bit size, hence the + 8; the size field is then at ReflectionAt(c) - 4.
// The index 2 fits the chunk order of Shader() and no other container, so a chunk added before the
// reflection there must change it here too.
size_t ReflectionAt(const std::vector<uint8_t>& code) { return LoadLe32(&code[ShaderChunkOffsetAt(2)]) + 8; }

TEST(ShaderContainer, ReadsTheConstantBufferSizesInIndexOrder) {
  EXPECT_EQ(Reflect(Shader()), (std::vector<uint32_t>{192, 48, 16}));

  gpu::ContainerChunk chunk;
  const std::vector<uint8_t> code = Shader();
  ASSERT_TRUE(gpu::FindContainerChunk(code.data(), code.size(), "SHEX", &chunk));
  // The size excludes the eight-byte chunk head and `data` points just past it: byte 35 is the
  // last of the 36 filler bytes, all 2.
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
  // Forty buffers of 16, 32, up to 640 bytes are declared. The reader keeps the first 32 and drops
  // the rest instead of refusing the container, so the last size seen is 16 x 32 = 512.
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
  // Several values are picked to wrap in 32-bit arithmetic, where a sum or product checked after
  // the fact would look small. A chunk count of 0x40000000 times 4 bytes gives 0, a chunk offset
  // of 0xFFFFFFFC plus the 8-byte head gives 4, and a buffer count of 0xAAAAAAAB times 24-byte
  // entries gives 8. Others miss by little: 31 is one below the 32-byte header, 27 one below the
  // 28-byte reflection head, and an offset of size - 4 leaves half a chunk head.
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
         // Byte 24 of the reflection data holds the creator text's offset, counted from the start
         // of that data. Everything from there to the chunk's end is overwritten, so no zero is
         // left to stop at.
         for (size_t i = ReflectionAt(c) + LoadLe32(&c[ReflectionAt(c) + 24]); i < end; ++i) c[i] = 'a';
         // Table entries are 24 bytes with the name offset first, so + 48 is the third buffer's
         // name. It now points into the unterminated text, while the first two names stay valid:
         // one bad name is enough to lose all buffers.
         StoreLe32(&c[ReflectionAt(c) + kReflectionTableStart + 48], LoadLe32(&c[ReflectionAt(c) + 24]));
       }},
  };
  // The undamaged container must yield its three buffers, or the empty results below would prove
  // nothing about the damage.
  ASSERT_EQ(Reflect(Shader()).size(), 3u);
  for (const Case& c : cases) {
    // Each case damages a fresh container, so no damage carries over to the next.
    std::vector<uint8_t> code = Shader();
    c.damage(code);
    EXPECT_TRUE(Reflect(code).empty()) << c.what;
  }
  // Fewer bytes than a header.
  const std::vector<uint8_t> code = Shader();
  uint32_t sizes[gpu::kMaxReflectedConstantBuffers];
  // The container itself is good here; only the length passed in is one byte short of the 32-byte
  // header. The reader has to check that length before it trusts the total size stored inside.
  EXPECT_EQ(gpu::ReflectConstantBuffers(code.data(), 31, sizes), 0u);
  EXPECT_EQ(gpu::ReflectConstantBuffers(nullptr, 0, sizes), 0u);
}

}  // namespace

namespace {

// Writes two lower-case digits a byte, high half first and in memory order, so 0xfe becomes "fe"
// and the text compares directly with the expected checksums below.
std::string Hex(const uint8_t* bytes, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

// A container of one chunk "TEST" of `size` bytes (i * 7 + 3 each), built by
// hand so that the checksum comes from nowhere but the reader.
std::vector<uint8_t> OneChunk(uint32_t size) {
  // The 44 bytes are a 32-byte header, one 4-byte entry in the offset table and an 8-byte chunk
  // head. Bytes 4 to 19, the checksum field, stay zero until a test fills them in.
  std::vector<uint8_t> c(44 + size, 0);
  std::memcpy(c.data(), "DXBC", 4);
  StoreLe32(&c[20], 1);
  StoreLe32(&c[24], static_cast<uint32_t>(c.size()));
  StoreLe32(&c[28], 1);
  // The only chunk begins right after the one-entry table: 32 + 4 = 36. Its data then begins at 36
  // + 8 = 44.
  StoreLe32(&c[32], 36);
  std::memcpy(&c[36], "TEST", 4);
  StoreLe32(&c[40], size);
  for (uint32_t i = 0; i < size; ++i) c[44 + i] = static_cast<uint8_t>(i * 7 + 3);
  return c;
}

// Known answers, with the bytes after the head ending 12, 56, 60 and 50
// (after a whole block) bytes into a block: the count shares the last block,
// or (from 56 on) follows in one of its own.
TEST(ShaderContainer, TheChecksumHasItsKnownAnswers) {
  // The smallest container: a header alone, its chunk count left at zero. The checksum covers what
  // follows the first 20 bytes, the tag and the checksum field, so here it runs over 32 - 20 = 12
  // bytes. The others give 76 - 20 = 56, 80 - 20 = 60 and 134 - 20 = 114 = 64 + 50.
  std::vector<uint8_t> empty(32, 0);
  std::memcpy(empty.data(), "DXBC", 4);
  StoreLe32(&empty[20], 1);
  StoreLe32(&empty[24], 32);
  struct Case {
    std::vector<uint8_t> code;
    const char* checksum;
  } cases[] = {
      {empty, "fe86074c402fc2e90e0f4fa3bf065bc0"},
      {OneChunk(32), "40d61e650549bdcf6f01030f0df3efac"},
      {OneChunk(36), "b6dcc66555c2832b85a84de7a6a96d91"},
      {OneChunk(90), "0e051cbd9c18164953af5e8e65ecf2c1"},
  };
  // Takes each case by mutable reference, as the computed checksum is written into the container
  // itself.
  for (Case& c : cases) {
    uint8_t checksum[gpu::kContainerChecksumBytes];
    gpu::ComputeContainerChecksum(c.code.data(), c.code.size(), checksum);
    EXPECT_EQ(Hex(checksum, sizeof(checksum)), c.checksum) << c.code.size() << " bytes";
    // The field still holds sixteen zero bytes, so a container that is well formed in every other
    // way must be refused for its checksum alone.
    EXPECT_FALSE(gpu::IsSoundContainer(c.code.data(), c.code.size()));
    // Storing the result does not change what it was computed from, because the field at bytes 4
    // to 19 lies before the checksummed range.
    std::memcpy(&c.code[4], checksum, sizeof(checksum));
    EXPECT_TRUE(gpu::IsSoundContainer(c.code.data(), c.code.size()));
  }
  // The writer's containers carry theirs.
  const std::vector<uint8_t> written = Shader();
  EXPECT_TRUE(gpu::IsSoundContainer(written.data(), written.size()));
}

TEST(ShaderContainer, ASoundContainerIsWholeAndUntouched) {
  // A sound container must fill the given bytes exactly. One byte appended is enough to fail here,
  // although ReflectConstantBuffers accepts a hundred of them after the container's end. Byte 19
  // is the last of the checksum field.
  struct Case {
    const char* what;
    void (*damage)(std::vector<uint8_t>& code);
  } cases[] = {
      {"a byte of a chunk", [](std::vector<uint8_t>& c) { c.back() ^= 1; }},
      {"a byte of the checksum", [](std::vector<uint8_t>& c) { c[19] ^= 0x80; }},
      {"bytes after its end", [](std::vector<uint8_t>& c) { c.push_back(0); }},
      {"a chunk past its end", [](std::vector<uint8_t>& c) { StoreLe32(&c[ShaderChunkOffsetAt(1)], 0xFFFFFF00u); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> code = Shader();
    c.damage(code);
    EXPECT_FALSE(gpu::IsSoundContainer(code.data(), code.size())) << c.what;
  }
  EXPECT_FALSE(gpu::IsSoundContainer(nullptr, 0));
}

TEST(ShaderContainer, ReadsTheProgramsVersionAndTokens) {
  struct Case {
    gpu::ProgramType type;
    uint32_t major, minor;
    bool extended;
  } cases[] = {
      {gpu::ProgramType::Vertex, 4, 0, false},
      {gpu::ProgramType::Pixel, 4, 1, false},
      {gpu::ProgramType::Hull, 5, 0, true},
      {gpu::ProgramType::Compute, 5, 0, true},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> code =
        ShaderContainerWriter().Reflection({}).Program(c.type, c.major, c.minor, {7, 8, 9}).Build();
    gpu::ProgramInfo info;
    ASSERT_TRUE(gpu::ReadProgram(code.data(), code.size(), &info));
    EXPECT_EQ(info.type, c.type);
    EXPECT_EQ(info.major, c.major);
    EXPECT_EQ(info.minor, c.minor);
    EXPECT_EQ(info.extended, c.extended);
    // The count leaves out the two head tokens, version and length. `tokens` is a byte pointer, so
    // the third token, 9, is at + 8.
    ASSERT_EQ(info.token_count, 3u);
    EXPECT_EQ(LoadLe32(info.tokens + 8), 9u);
  }
  // A length past the chunk, or shorter than the two head tokens.
  for (uint32_t length : {4u, 1u}) {
    std::vector<uint8_t> code = ShaderContainerWriter().Program(gpu::ProgramType::Pixel, 4, 0, {1}).Build();
    // The + 12 skips the 8-byte chunk head and the version token to reach the length, which is
    // counted in tokens and includes the two head ones. This program's true length is 2 + 1 = 3,
    // so 4 is one too many and 1 does not even cover the head.
    StoreLe32(&code[LoadLe32(&code[ShaderChunkOffsetAt(0)]) + 12], length);
    gpu::ProgramInfo info;
    EXPECT_FALSE(gpu::ReadProgram(code.data(), code.size(), &info)) << length;
  }
  gpu::ProgramInfo info;
  // Shader() does have a SHEX chunk, but its bytes are all 2: the second token reads as a length
  // of 0x02020202 tokens, far past the chunk's 36 bytes.
  const std::vector<uint8_t> none = Shader();
  EXPECT_FALSE(gpu::ReadProgram(none.data(), none.size(), &info));
}

// The input signature is chunk 0, which the malformed cases below rely on. An element lists its
// name, semantic index, system value, component type, register, mask and read-write mask.
std::vector<uint8_t> WithSignatures() {
  return ShaderContainerWriter()
      .InputSignature({{"POSITION", 0, 0, 3, 0, 0x7, 0x7}, {"TEXCOORD", 2, 0, 1, 1, 0x3, 0x1}})
      .OutputSignature({{"SV_Position", 0, 1, 3, 0, 0xF, 0xF}})
      .Build();
}

TEST(ShaderContainer, ReadsBothSignatures) {
  const std::vector<uint8_t> code = WithSignatures();
  gpu::Signature in, out;
  ASSERT_TRUE(gpu::ReadSignature(code.data(), code.size(), "ISGN", &in));
  ASSERT_TRUE(gpu::ReadSignature(code.data(), code.size(), "OSGN", &out));
  ASSERT_EQ(in.count, 2u);
  // The second element is the one checked, since its fields differ from the first's and reading it
  // also exercises the 24-byte step through the table.
  const gpu::SignatureElement t = gpu::SignatureElementAt(in, 1);
  EXPECT_STREQ(t.semantic, "TEXCOORD");
  EXPECT_EQ(t.semantic_index, 2u);
  EXPECT_EQ(t.system_value, 0u);
  EXPECT_EQ(t.component_type, 1u);
  EXPECT_EQ(t.reg, 1u);
  EXPECT_EQ(t.mask, 0x3);
  EXPECT_EQ(t.rw_mask, 0x1);
  ASSERT_EQ(out.count, 1u);
  EXPECT_STREQ(gpu::SignatureElementAt(out, 0).semantic, "SV_Position");
  EXPECT_EQ(gpu::SignatureElementAt(out, 0).system_value, 1u);
}

TEST(ShaderContainer, AMalformedSignatureIsNone) {
  // Offsets inside the input signature's bytes.
  const auto at = [](const std::vector<uint8_t>& c) { return LoadLe32(&c[ShaderChunkOffsetAt(0)]) + 8; };
  // `sig` is the first byte of the signature's data: its chunk size is at sig - 4, the element
  // count at sig, the table offset at sig + 4, and the 24-byte elements start at sig + 8. So sig +
  // 8 + 24 is the second element's name offset. The head takes 8 bytes, which 7 just misses, and a
  // count of 0xAAAAAAAB times 24 wraps to 8 in 32 bits.
  struct Case {
    const char* what;
    void (*damage)(std::vector<uint8_t>& code, size_t sig);
  } cases[] = {
      {"shorter than its head", [](std::vector<uint8_t>& c, size_t s) { StoreLe32(&c[s - 4], 7); }},
      {"count past the chunk", [](std::vector<uint8_t>& c, size_t s) { StoreLe32(&c[s], 3); }},
      {"count that wraps", [](std::vector<uint8_t>& c, size_t s) { StoreLe32(&c[s], 0xAAAAAAABu); }},
      {"table past the chunk", [](std::vector<uint8_t>& c, size_t s) { StoreLe32(&c[s + 4], 0xFFFFFFF8u); }},
      {"name past the chunk", [](std::vector<uint8_t>& c, size_t s) { StoreLe32(&c[s + 8 + 24], 0x1000); }},
      {"name without its end",
       [](std::vector<uint8_t>& c, size_t s) {
         // The last name runs to the chunk's end once its zero is gone.
         const size_t end = s + LoadLe32(&c[s - 4]);
         // The output signature follows this chunk, so a search for the zero that ran on past the
         // chunk's end would find one there and accept the name.
         for (size_t i = s + LoadLe32(&c[s + 8 + 24]); i < end; ++i) c[i] = 'A';
       }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> code = WithSignatures();
    // at(code) is evaluated before the damage is done, so the offset comes from an intact chunk
    // table.
    c.damage(code, at(code));
    gpu::Signature sig;
    EXPECT_FALSE(gpu::ReadSignature(code.data(), code.size(), "ISGN", &sig)) << c.what;
  }
  gpu::Signature sig;
  // This container has an ISGN chunk too, of twenty bytes that are all 1. Its count reads as
  // 0x01010101 elements, which cannot fit.
  const std::vector<uint8_t> none = Shader();
  EXPECT_FALSE(gpu::ReadSignature(none.data(), none.size(), "ISGN", &sig));
}

}  // namespace
