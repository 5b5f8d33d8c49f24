#include "tests/support/shader_writer.h"

#include <cstring>

#include "core/sys/byte_order.h"

namespace {

void PutLe32(std::vector<uint8_t>& out, size_t at, uint32_t v) { StoreLe32(out.data() + at, v); }

}  // namespace

ShaderContainerWriter& ShaderContainerWriter::Reflection(const std::vector<ShaderConstantBuffer>& buffers) {
  const size_t table = kReflectionTableStart;
  std::vector<uint8_t> bytes(table + 24 * buffers.size(), 0);
  PutLe32(bytes, kReflectionBufferCountAt, static_cast<uint32_t>(buffers.size()));
  PutLe32(bytes, kReflectionBufferTableAt, static_cast<uint32_t>(table));
  bytes[16] = 0;  // minor version
  bytes[17] = 5;  // major version
  StoreLe16(bytes.data() + 18, 0xFFFF);  // pixel program
  for (size_t i = 0; i < buffers.size(); ++i) {
    const size_t desc = table + 24 * i;
    PutLe32(bytes, desc, static_cast<uint32_t>(bytes.size()));
    PutLe32(bytes, desc + kReflectionBufferSizeField, buffers[i].size);
    bytes.insert(bytes.end(), buffers[i].name.begin(), buffers[i].name.end());
    bytes.push_back(0);
  }
  PutLe32(bytes, 24, static_cast<uint32_t>(bytes.size()));
  const char creator[] = "Kestrova test writer";
  bytes.insert(bytes.end(), creator, creator + sizeof(creator));
  while (bytes.size() % 4 != 0) bytes.push_back(0);
  return Chunk("RDEF", bytes);
}

ShaderContainerWriter& ShaderContainerWriter::Chunk(const char tag[4], const std::vector<uint8_t>& bytes) {
  chunks_.push_back(Part{std::string(tag, 4), bytes});
  return *this;
}

std::vector<uint8_t> ShaderContainerWriter::Build() const {
  std::vector<uint8_t> out(32 + 4 * chunks_.size(), 0);
  std::memcpy(out.data(), "DXBC", 4);
  PutLe32(out, 20, 1);
  PutLe32(out, kShaderChunkCountAt, static_cast<uint32_t>(chunks_.size()));
  for (size_t i = 0; i < chunks_.size(); ++i) {
    PutLe32(out, ShaderChunkOffsetAt(i), static_cast<uint32_t>(out.size()));
    const size_t at = out.size();
    out.resize(at + 8 + chunks_[i].bytes.size());
    std::memcpy(out.data() + at, chunks_[i].tag.data(), 4);
    PutLe32(out, at + 4, static_cast<uint32_t>(chunks_[i].bytes.size()));
    if (!chunks_[i].bytes.empty()) std::memcpy(out.data() + at + 8, chunks_[i].bytes.data(), chunks_[i].bytes.size());
  }
  PutLe32(out, kShaderTotalSizeAt, static_cast<uint32_t>(out.size()));
  return out;
}
