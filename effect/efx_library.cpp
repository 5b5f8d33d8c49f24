#include "effect/efx_library.h"

#include <algorithm>

#include "core/memory/mem_alloc.h"
#include "effect/efx_file.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/tex_mgr.h"
#include "model/model_release.h"
#include "model/shadow_flags.h"
#include "model/model_tree.h"

void EfxModelCache::Clear() {
  for (EfxModelCacheEntry& entry : entries) {
    if (entry.instance != nullptr) {
      ReleaseModel(entry.instance, 1);
      MemFree(entry.instance);
    }
    entry = {};
  }
}

CTexMgr* EfxTextures(const EfxLibrary* library) {
  return library->textures != nullptr ? library->textures : g_texMgr;
}

void EfxInit(EfxLibrary* library, GraphicSystem* graphics, int32_t keep) {
  if (keep == 0) EfxShutdown(library);
  library->graphics = graphics;
  library->textures = graphics != nullptr ? graphics->tex_mgr : nullptr;
  library->modelCache = {};
  std::fill(std::begin(library->sorted), std::end(library->sorted), nullptr);
  for (EfxDef& def : library->defs) def = EfxDef{};
  library->defCursor = 0;
  EfxLoadDefResources(library, 0, 0);
  library->heads = {nullptr, 0, kEfxHeadBytes};
  library->vectorBlocks = {nullptr, 0, sizeof(EfxMotionVectors)};
  library->names = {nullptr, 0, kEfxNameBytes};
}

int32_t EfxShutdown(EfxLibrary* library) {
  EfxResetAll(library);
  for (int32_t i = 0; i < kEfxDefCount; ++i) EfxReleaseDef(library, i, 0);
  EfxRebuildDefTable(library);
  library->heads.FreeAll();
  library->vectorBlocks.FreeAll();
  library->names.FreeAll();
  library->modelCache.Clear();
  return 0;
}

// No effect objects yet: nothing is ever live.
bool EfxAnyLive(const EfxLibrary*) { return false; }

namespace {

// A definition's texture counts when it has a name and a slot, its model
// when it has a name and was built.
template <class OnSlot, class OnModel>
void ForEachDefTexture(EfxLibrary* library, OnSlot on_slot, OnModel on_model) {
  CTexMgr* textures = EfxTextures(library);
  for (EfxDef& def : library->defs) {
    if (def.textureName != nullptr && def.textureSlot >= 0 && textures != nullptr) on_slot(textures, def.textureSlot);
    if (def.modelName != nullptr && def.model != nullptr) on_model(def.model);
  }
}

}  // namespace

int32_t EfxMarkTextures(EfxLibrary* library, int32_t level) {
  ForEachDefTexture(
      library, [&](CTexMgr* textures, int16_t slot) { textures->MarkLevel(slot, level); },
      [&](ModelNode* model) { MarkModelTextures(model, level); });
  return 0;
}

int32_t EfxUnmarkTextures(EfxLibrary* library, int32_t level) {
  ForEachDefTexture(
      library, [&](CTexMgr* textures, int16_t slot) { textures->UnmarkLevel(slot, level); },
      [&](ModelNode* model) { UnmarkModelTextures(model, level); });
  return 0;
}

// Live effects come with the effect objects: none to release yet.
int32_t EfxResetAll(EfxLibrary*) { return 0; }

void EfxAttachModels(EfxLibrary*, const Mat44*, const Mat44*) {}

void EfxClearHooks(EfxLibrary* library) {
  if (library != nullptr) library->hooks = EfxHookTable{};
}

// Live effects come with the effect objects; until then nothing is made.
int32_t EfxCreate(EfxLibrary*, int32_t, const Vec4*, const Mat44*, const Mat44*, const Mat44*, float, const void*,
                  int32_t, int32_t, int32_t, float*, void*, int32_t, float) {
  return -1;
}

int32_t EfxForgetReference(EfxLibrary*, void*) { return 1; }

// Live effects' own instances come with the effect objects; the definition
// models and the cached instances are all there is to refresh.
void EfxRefreshShadowFlags(EfxLibrary* library) {
  for (EfxDef& def : library->defs)
    if (def.model != nullptr) ApplyModelShadowFlags(def.model);
  for (EfxModelCacheEntry& entry : library->modelCache.entries)
    if (entry.instance != nullptr) ApplyModelShadowFlags(entry.instance);
}
