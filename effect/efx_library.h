// The effect library: effect definitions loaded from effect files and the
// live effects made from them. So far its start-up, the file loads it is
// asked for (recorded, not read), its hook table and the calls the run
// function and the frame step make; definitions and live effects come with
// the effect system, and until then no effect exists.
#pragma once

#include <cstdint>

#include "core/file/paths.h"

struct GraphicSystem;
struct Mat44;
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

constexpr int32_t kEfxRecordedFiles = 32;

// One requested effect file, with the folders its textures and models
// were to come from.
struct EfxFileRequest {
  char path[kPathChars];
  char tex_dir[kPathChars];
  char obj_dir[kPathChars];
};

struct EfxLibrary {
  int32_t live_count;
  GraphicSystem* gs;
  EfxHookTable hooks;
  int32_t def_resource_loads;  // EfxLoadDefResources calls
  // The files asked for, in order; those past the table are counted only.
  int32_t file_count;
  EfxFileRequest files[kEfxRecordedFiles];
};

// Start-up with the graphics system; without keep the library is shut down
// first. 1.
int32_t EfxInit(EfxLibrary* library, GraphicSystem* gs, int32_t keep);
// Sets all eleven hooks to null.
void EfxClearHooks(EfxLibrary* library);
// Loads the effect file at the path, its textures from the engine's texture
// folder and its models from the object folder. 1.
int32_t EfxLoadFile(EfxLibrary* library, const char* path);
// Loads the textures and models the loaded definitions name. 1.
int32_t EfxLoadDefResources(EfxLibrary* library, int32_t keep, int32_t level);
// A live effect of the definition id; its slot, or -1 (always, while no
// definition exists).
int32_t EfxCreate(EfxLibrary* library, int32_t id, const Vec4* position, const Mat44* attach_a, const Mat44* attach_b,
                  const Mat44* start, float delay, const void* user_data, int32_t user_size, int32_t parent_slot,
                  int32_t scaled, float* time_scale, void* owner, int32_t group_id, float draw_scale);
// Every live effect forgets the object (through hook 10). 1.
int32_t EfxForgetReference(EfxLibrary* library, void* reference);

// Clears the texture keep marks above the level on every definition's textures.
int32_t EfxUnmarkTextures(EfxLibrary* library, int32_t level);
// Releases every live effect. Returns 0.
int32_t EfxResetAll(EfxLibrary* library);
// After every frame: gives effects made this frame their model instances.
void EfxAttachModels(EfxLibrary* library, const Mat44* view, const Mat44* projection);
