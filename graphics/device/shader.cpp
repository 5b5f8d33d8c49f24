#include "graphics/device/shader.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "graphics/device/graphic_system.h"

namespace {

void EmptyEntry(ShaderCacheEntry& e) {
  if (e.layout != nullptr) e.layout->Release();
  if (e.shader != nullptr) e.shader->Release();
  MemFree(e.bytecode);
  std::memset(&e, 0, sizeof(e));
}

}  // namespace

void ShaderCache::Init(GraphicSystem* owner, int32_t entry_count) {
  gs = owner;
  capacity = 0;
  entries = entry_count > 0 ? static_cast<ShaderCacheEntry*>(
                                  MemAlloc(static_cast<uint32_t>(entry_count) * sizeof(ShaderCacheEntry), "XLibShd"))
                            : nullptr;
  if (entries == nullptr) return;
  std::memset(entries, 0, static_cast<size_t>(entry_count) * sizeof(ShaderCacheEntry));
  capacity = entry_count;
}

void ShaderCache::Exit() {
  for (int32_t id = 0; id < capacity; ++id) {
    if (entries[id].stage != kStageFree) EmptyEntry(entries[id]);
  }
  MemFree(entries);
  entries = nullptr;
  capacity = 0;
}

ShaderCacheEntry* ShaderCache::GetShaderEntry(int32_t id) {
  return id >= 0 && id < capacity ? &entries[id] : nullptr;
}

platform::gpu::InputLayout* ShaderCache::GetShaderLayout(int32_t id) {
  const ShaderCacheEntry* e = GetShaderEntry(id);
  return e != nullptr ? e->layout : nullptr;
}

platform::gpu::Shader* ShaderCache::GetShaderObject(int32_t id) {
  const ShaderCacheEntry* e = GetShaderEntry(id);
  return e != nullptr ? e->shader : nullptr;
}

bool ShaderCache::ReleaseShader(int32_t id) {
  ShaderCacheEntry* e = GetShaderEntry(id);
  if (e == nullptr || e->stage == kStageFree) return false;
  if (--e->uses <= 0) EmptyEntry(*e);
  return true;
}

// The shader list and the set files are read here once the shader loader
// exists; until then every set keeps the ids start-up gave it (none).
void GraphicSystem::LoadShaderSets() {}
