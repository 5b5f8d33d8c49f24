#include "platform/gpu/shader_container.h"

#include <cstring>

namespace platform::gpu {
namespace {

constexpr size_t kHeaderBytes = 32;  // magic, checksum, version, total size, chunk count
constexpr size_t kChunkHeadBytes = 8;
constexpr size_t kReflectionHeadBytes = 28;
constexpr size_t kBufferDescBytes = 24;

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

bool FindContainerChunk(const void* code, size_t size, const char tag[4], ContainerChunk* chunk) {
  const auto* bytes = static_cast<const uint8_t*>(code);
  if (bytes == nullptr || size < kHeaderBytes || std::memcmp(bytes, "DXBC", 4) != 0) return false;
  // The container may sit in a larger block; it ends where its header says.
  const uint64_t total = Le32(bytes + 24);
  const uint64_t count = Le32(bytes + 28);
  if (total > size || total < kHeaderBytes + count * 4) return false;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t offset = Le32(bytes + kHeaderBytes + i * 4);
    if (offset < kHeaderBytes || offset + kChunkHeadBytes > total) return false;
    const uint64_t chunk_size = Le32(bytes + offset + 4);
    if (chunk_size > total - offset - kChunkHeadBytes) return false;
    if (std::memcmp(bytes + offset, tag, 4) != 0) continue;
    chunk->data = bytes + offset + kChunkHeadBytes;
    chunk->size = static_cast<uint32_t>(chunk_size);
    return true;
  }
  return false;
}

uint32_t ReflectConstantBuffers(const void* code, size_t size, uint32_t sizes[kMaxReflectedConstantBuffers]) {
  ContainerChunk rdef;
  if (!FindContainerChunk(code, size, "RDEF", &rdef) || rdef.size < kReflectionHeadBytes) return 0;
  const uint64_t count = Le32(rdef.data);
  const uint64_t table = Le32(rdef.data + 4);
  if (count == 0) return 0;
  if (table > rdef.size || count > (rdef.size - table) / kBufferDescBytes) return 0;
  // Every description is checked, also those past the ones returned, as the
  // whole chunk is read by a reflection.
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* desc = rdef.data + table + i * kBufferDescBytes;
    const uint32_t name = Le32(desc);
    if (name >= rdef.size || std::memchr(rdef.data + name, 0, rdef.size - name) == nullptr) return 0;
  }
  const uint32_t taken =
      count < kMaxReflectedConstantBuffers ? static_cast<uint32_t>(count) : kMaxReflectedConstantBuffers;
  for (uint32_t i = 0; i < taken; ++i) sizes[i] = Le32(rdef.data + table + i * kBufferDescBytes + 12);
  return taken;
}

}  // namespace platform::gpu
