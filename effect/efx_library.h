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
struct Vec4;
struct EfxSlot;

// The game's hooks, called by effect nodes. A null hook is skipped.
//
// Hit tests: position x, y, z, radius, the slot and the hit point (set to
// the position before the call; the hook may write the point of impact);
// non-zero when something was hit.
using EfxHitHook = int32_t (*)(float x, float y, float z, float radius, EfxSlot* slot, Vec4* hit);
// Event hooks: the slot, the entry's parameter, id and count.
using EfxEventHook = int32_t (*)(EfxSlot* slot, int32_t param, int32_t id, int32_t count);
// A game object goes away: the slot and the object.
using EfxForgetHook = int32_t (*)(EfxSlot* slot, void* reference);

struct EfxHookTable {
  EfxHitHook hit_test_a;            // 0: hit flag 0x1
  EfxHitHook hit_test_b;            // 1: hit flags 0x2 and 0x4
  EfxEventHook frame_sound;         // 2
  EfxEventHook end_sound;           // 3
  EfxEventHook tick_event_a;        // 4
  EfxEventHook tick_event_b;        // 5
  EfxEventHook owner_tick_a;        // 6
  EfxEventHook owner_tick_b;        // 7
  EfxEventHook ground_check;        // 8
  EfxEventHook first_ground_check;  // 9
  EfxForgetHook forget_reference;   // 10
};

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
  EfxHookTable hooks{};
};

// Binds the library to the graphics system and its texture manager. Unless
// keep is set (the library is fresh) everything it holds is released first.
// Then the definitions' resources are loaded (keep 0, level 0).
void EfxInit(EfxLibrary* library, GraphicSystem* graphics, int32_t keep);
// Sets all eleven hooks to null.
void EfxClearHooks(EfxLibrary* library);
// A live effect of the definition id; its slot, or -1 (always, until live
// effects exist).
int32_t EfxCreate(EfxLibrary* library, int32_t id, const Vec4* position, const Mat44* attach_a, const Mat44* attach_b,
                  const Mat44* start, float delay, const void* user_data, int32_t user_size, int32_t parent_slot,
                  int32_t scaled, float* time_scale, void* owner, int32_t group_id, float draw_scale);
// Every live effect forgets the object (through hook 10). 1.
int32_t EfxForgetReference(EfxLibrary* library, void* reference);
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
// Re-applies the shadow setting to every definition model and every cached
// instance, after the setting changes.
void EfxRefreshShadowFlags(EfxLibrary* library);
