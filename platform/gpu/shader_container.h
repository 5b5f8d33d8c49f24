// The compiled-shader container: a header with the magic "DXBC", a checksum,
// a version, the total size and a table of chunk offsets, each chunk a
// four-character tag, a size and its bytes. The engine reads the reflection
// chunk "RDEF" for the sizes of the constant buffers a shader declares.
// Every count, offset and size is checked against the bytes given; a
// container that fails any check reads as having nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::gpu {

constexpr uint32_t kMaxReflectedConstantBuffers = 32;

struct ContainerChunk {
  const uint8_t* data = nullptr;  // the chunk's bytes after its tag and size
  uint32_t size = 0;
};

// The first chunk with the tag; false when there is none or the container
// is malformed.
bool FindContainerChunk(const void* code, size_t size, const char tag[4], ContainerChunk* chunk);

// The byte sizes of the constant buffers the shader declares, in index
// order, at most 32; returns their number, 0 for a malformed container or
// reflection chunk.
uint32_t ReflectConstantBuffers(const void* code, size_t size, uint32_t sizes[kMaxReflectedConstantBuffers]);

}  // namespace platform::gpu
