// The compiled-shader container: a 32-byte head (the magic "DXBC", a 16-byte
// checksum, a version, the total size, the chunk count) and a table of chunk
// offsets, each chunk a four-character tag, a size and its bytes. The engine
// reads the reflection chunk "RDEF" for the sizes of the constant buffers a
// shader declares; the device reads the signatures "ISGN" and "OSGN", the
// program chunk ("SHDR" for model 4, "SHEX" for model 5) and checks the
// checksum. Every count, offset and size is checked against the bytes given;
// a container that fails any check reads as having nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::gpu {

constexpr uint32_t kMaxReflectedConstantBuffers = 32;
constexpr size_t kContainerHeadBytes = 32;
constexpr size_t kContainerChecksumAt = 4;
constexpr size_t kContainerChecksumBytes = 16;
// The checksum covers everything after the magic and the checksum itself.
constexpr size_t kContainerHashedFrom = 20;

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

// The checksum of a container of `size` bytes: MD5 rounds over the bytes
// from kContainerHashedFrom on, closed by a block of its own kind (the bit
// count first, the remaining bytes, 0x80, zeros, and the byte count times
// two plus one last). Zeros for fewer bytes than the head.
void ComputeContainerChecksum(const void* code, size_t size, uint8_t checksum[kContainerChecksumBytes]);

// A container as a device takes it: the magic, a total size equal to `size`,
// every chunk inside it, and the stored checksum right.
bool IsSoundContainer(const void* code, size_t size);

// Program types of the program chunk's version token.
enum class ProgramType : uint32_t { Pixel = 0, Vertex = 1, Geometry = 2, Hull = 3, Domain = 4, Compute = 5 };

struct ProgramInfo {
  ProgramType type = ProgramType::Pixel;
  uint32_t major = 0, minor = 0;
  bool extended = false;        // read from "SHEX" rather than "SHDR"
  const uint8_t* tokens = nullptr;  // after the version and length tokens
  uint32_t token_count = 0;
};

// The program chunk: its version token and its length in tokens (counting
// those two) inside the chunk; false when there is none or it does not fit.
bool ReadProgram(const void* code, size_t size, ProgramInfo* info);

// One element of a signature.
struct SignatureElement {
  const char* semantic = "";  // inside the container, terminated inside its chunk
  uint32_t semantic_index = 0;
  uint32_t system_value = 0;    // 0 for an element the input assembler does not make
  uint32_t component_type = 0;  // 1 unsigned, 2 signed, 3 float
  uint32_t reg = 0;
  uint8_t mask = 0;
  uint8_t rw_mask = 0;
};

// Signature chunk: element count, offset of the element table, then 24-byte
// elements {semantic name offset, semantic index, system value, component
// type, register, mask byte, read-write mask byte, two spare bytes}; offsets
// count from the chunk's bytes.
struct Signature {
  ContainerChunk chunk;
  uint32_t count = 0;
};

// The signature of that tag ("ISGN", "OSGN") with every element and name
// checked; false when it is missing or malformed.
bool ReadSignature(const void* code, size_t size, const char tag[4], Signature* signature);
// An element of a signature that ReadSignature accepted; index below its count.
SignatureElement SignatureElementAt(const Signature& signature, uint32_t index);

}  // namespace platform::gpu
