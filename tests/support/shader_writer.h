// Builder of compiled-shader containers, written from their format.
//
// Container: "DXBC", a 16-byte checksum (left zero here), version 1, the
// total size, the chunk count N, N chunk offsets from the container's start;
// then the chunks, each a 4-character tag, its size and its bytes.
//
// Reflection chunk "RDEF": constant-buffer count, offset of their table,
// resource-binding count and offset (0 here), minor and major version bytes,
// the program type (16-bit), flags, offset of the creator text; the table of
// 24-byte constant-buffer descriptions {name offset, variable count,
// variable offset, size, flags, type}; then the names and the creator text.
// Every offset inside the chunk counts from the chunk's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ShaderConstantBuffer {
  std::string name;
  uint32_t size;
};

class ShaderContainerWriter {
public:
  // A reflection chunk that declares these constant buffers in this order.
  ShaderContainerWriter& Reflection(const std::vector<ShaderConstantBuffer>& buffers);
  // Any other chunk, stored as given.
  ShaderContainerWriter& Chunk(const char tag[4], const std::vector<uint8_t>& bytes);
  std::vector<uint8_t> Build() const;

private:
  struct Part {
    std::string tag;
    std::vector<uint8_t> bytes;
  };
  std::vector<Part> chunks_;
};

// Layout of a container built with the chunks in the order given.
constexpr size_t kShaderTotalSizeAt = 24;
constexpr size_t kShaderChunkCountAt = 28;
constexpr size_t ShaderChunkOffsetAt(size_t chunk) { return 32 + 4 * chunk; }
// Offsets inside a reflection chunk's bytes (after its tag and size).
constexpr size_t kReflectionBufferCountAt = 0;
constexpr size_t kReflectionBufferTableAt = 4;
constexpr size_t kReflectionBufferSizeField = 12;  // within a 24-byte description
constexpr size_t kReflectionTableStart = 28;       // where the writer puts the table
