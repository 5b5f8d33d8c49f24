// The effect library: the one object that owns every effect definition read
// from the effect files, with the textures and models they name, and the
// live effects made from them. It lives in the game object for the whole
// run. So far the definitions with their table and the calls the run
// function and the frame step make; live effects come with the effect
// objects.
#pragma once

#include <cstdint>

#include "effect/efx_block_pool.h"
#include "effect/efx_def.h"

class CTexMgr;
struct GraphicSystem;
struct Mat44;
struct ModelNode;

constexpr int32_t kEfxModelCacheEntries = 64;
constexpr uint32_t kEfxCacheNameBytes = 14;  // 13 characters and the terminator

// Model instances that model effects draw, kept by model name so that the
// next effect of the same model need not build one.
struct EfxModelCacheEntry {
  ModelNode* instance;  // null: the entry is empty
  char name[kEfxCacheNameBytes];
  uint16_t idleAge;
  uint32_t inUse;
};

struct EfxModelCache {
  EfxModelCacheEntry entries[kEfxModelCacheEntries];

  // Releases (with their textures) and frees every instance; every entry
  // becomes empty.
  void Clear();
};

struct EfxLibrary {
  EfxModelCache modelCache{};
  GraphicSystem* graphics = nullptr;
  // The texture manager the library loads through; the program's one while
  // the library is bound to no graphics system.
  CTexMgr* textures = nullptr;
  // The definitions in use, by id ascending, compacted at the front.
  EfxDef* sorted[kEfxDefCount]{};
  EfxBlockPool heads{nullptr, 0, kEfxHeadBytes};
  EfxBlockPool vectorBlocks{nullptr, 0, sizeof(EfxMotionVectors)};
  EfxBlockPool names{nullptr, 0, kEfxNameBytes};
  EfxDef defs[kEfxDefCount]{};
  int32_t defCursor = 0;  // the next definition record to try
};

// Binds the library to the graphics system and its texture manager. Unless
// keep is set (the library is fresh) everything it holds is released first.
// Then the definitions' resources are loaded (keep 0, level 0).
void EfxInit(EfxLibrary* library, GraphicSystem* graphics, int32_t keep);
// Releases every live effect and every definition with its resources, and
// the pools' pages. Returns 0.
int32_t EfxShutdown(EfxLibrary* library);

// Whether any effect object is live. Definitions' resources stay while one
// is.
bool EfxAnyLive(const EfxLibrary* library);

// Every definition's texture and the textures of its model get the keep
// mark of the level (MarkTextures) or lose marks deeper than it. Return 0.
int32_t EfxMarkTextures(EfxLibrary* library, int32_t level);
int32_t EfxUnmarkTextures(EfxLibrary* library, int32_t level);
// Releases every live effect. Returns 0.
int32_t EfxResetAll(EfxLibrary* library);
// After every frame: gives effects made this frame their model instances.
void EfxAttachModels(EfxLibrary* library, const Mat44* view, const Mat44* projection);

// The texture manager the library loads through; null when there is none.
CTexMgr* EfxTextures(const EfxLibrary* library);
