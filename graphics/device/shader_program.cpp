// Shader look-up by file name and stage, and the stand-alone programs the
// game's passes load by name. The bytecode and the device objects come with
// the shader loader; until then an entry records the file's key, its stage
// and its uses, which is what sharing and release depend on.
#include <cstring>

#include "core/file/paths.h"
#include "core/file/safe_file.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/shader.h"

int32_t ShaderCache::ShaderId(int32_t stage, const char* path, uint32_t /*layout_flags*/) {
  if (stage < kStageHull || stage > kStageCompute || path == nullptr) return -1;
  char key[sizeof(ShaderCacheEntry::key)];
  MakeFileKey(key, path);
  for (int32_t id = 0; id < capacity; ++id) {
    ShaderCacheEntry& e = entries[id];
    if (e.stage == stage && std::strcmp(e.key, key) == 0) {
      ++e.uses;
      return id;
    }
  }
  for (int32_t id = 0; id < capacity; ++id) {
    ShaderCacheEntry& e = entries[id];
    if (e.stage != kStageFree) continue;
    std::memset(&e, 0, sizeof(e));
    CSafeFile file;
    if (file.Open(path, "rb") != 1) return -1;
    file.Close();
    std::memcpy(e.key, key, sizeof(e.key));
    e.stage = stage;
    e.uses = 1;
    return id;
  }
  return -1;
}

int32_t ShaderSet::Load(GraphicSystem* gs, const char* vertex_path, const char* pixel_path) {
  hull = domain = geometry = -1;
  hull_param = 0;
  ShaderCache* cache = gs != nullptr ? gs->shader_cache : nullptr;
  vertex = cache != nullptr ? cache->ShaderId(kStageVertex, vertex_path, 0) : -1;
  pixel = vertex >= 0 ? cache->ShaderId(kStagePixel, pixel_path, 0) : -1;
  return vertex >= 0 ? 1 : 0;
}

int32_t ReleaseShaderSet(ShaderSet* set, GraphicSystem* gs) {
  if (set == nullptr) return 1;
  ShaderCache* cache = gs != nullptr ? gs->shader_cache : nullptr;
  for (int32_t id : {set->vertex, set->pixel, set->hull, set->domain, set->geometry}) {
    if (id >= 0 && cache != nullptr) cache->ReleaseShader(id);
  }
  std::memset(set, 0, sizeof(*set));
  return 1;
}
