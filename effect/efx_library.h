// The effect library: the one object that owns every effect definition read
// from the effect files, with the textures and models they name, and every
// live effect made from them. It lives in the game object for the whole run.
// Live effects sit in 600 slots, each with its effect object for the whole
// run; every live effect is linked into one of five draw lists and into the
// creation-order list, which the per-tick update walks.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"
#include "core/sys/sema.h"
#include "effect/effect_hit_info.h"
#include "effect/effect_param_block.h"
#include "effect/efx_block_pool.h"
#include "effect/efx_def.h"
#include "effect/efx_trail.h"

class CTexMgr;
struct GraphicSystem;
struct ModelNode;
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
  EfxHitHook HitTestHookA;            // 0: hit flag 0x1
  EfxHitHook HitTestHookB;            // 1: hit flags 0x2 and 0x4
  EfxEventHook FrameSoundHook;         // 2: event kind 6 (slot, 0, id, count)
  EfxEventHook EndSoundHook;           // 3: event kind 7
  EfxEventHook TickEventHookA;        // 4: event kind 8 (slot, param, id, count)
  EfxEventHook TickEventHookB;        // 5: event kind 9
  EfxEventHook OwnerTickHookA;        // 6: behaviour flag 0x4 (slot, 0, 0, 0)
  EfxEventHook OwnerTickHookB;        // 7: behaviour flag 0x8
  EfxEventHook GroundCheckHook;        // 8: the end of every later update (slot, 1, 0, 0)
  EfxEventHook FirstGroundCheckHook;  // 9: the end of the first update (slot, 0, 0, 0)
  EfxForgetHook ForgetReferenceHook;   // 10: EfxForgetReference
};

constexpr int32_t kEfxSlotCount = 600;
constexpr int32_t kEfxDrawLists = 5;
constexpr int32_t kEfxModelCacheEntries = 64;
constexpr uint32_t kEfxCacheNameBytes = 14;  // 13 characters and the terminator

// EfxObject::parentSlot of an effect whose parent has ended: it follows the
// parent's last matrix.
constexpr int32_t kEfxDetached = 0x3fffffff;
// Group ids and serial numbers wrap to 0 before reaching this.
constexpr int32_t kEfxCounterWrap = 0x3fffffff;
// A matrix translation x (a direction's w) of this marks a matrix not yet
// computed; anything below kEfxUnsetBelow counts as such.
constexpr float kEfxUnset = -200000.0f;
constexpr float kEfxUnsetBelow = -190000.0f;

// The live effect of a slot. Angles are radians; matrices apply to row
// vectors, "a x b" applying a first.
struct EfxObject {
  Mat44 world;         // of this tick; translation x kEfxUnset until the first update
  Mat44 local;         // motion matrix x base
  Mat44 base;          // start matrix: creation matrix, position, parent, draw scale
  Mat44 parentMatrix;  // the parent's world as last seen, kept once it has ended
  Vec4 rot2d;          // 2D rotation track (x degrees)
  Vec4 size;           // size track, x, y, z times scaleFactor
  Vec4 colour;
  Vec4 colour2;
  Vec4 trackRotation;
  Vec4 trackRevolution;
  Vec4 trackPosition;
  Vec4 pivot;
  Vec4 uvShift;
  Vec4 uvRect;         // inset by half a texel
  Vec4 position;       // world position of this tick
  Vec4 prevPosition;
  Vec4 motionPosition; // start position plus the velocity steps
  Vec4 startPosition;
  Vec4 velocity;       // per frame
  Vec4 acceleration;   // per frame
  Vec4 rotation;       // integrated
  Vec4 revolution;     // integrated
  Vec4 velocityLimit;
  float scaleFactor[3];
  const Mat44* attachA;  // attachment matrices of the creator (a weapon's ends ...)
  const Mat44* attachB;
  void* owner;
  float viewOffset;
  float hitSphere[3];  // radius, y, z
  float glow;
  float time;          // frames since the start; -0.5 before the first update
  float delay;         // frames to wait before time starts
  int32_t parentSlot;  // -1 none, kEfxDetached once the parent has ended
  int32_t alphaRef;    // 0..255, -1 the renderer's default
  float endCountdown;  // frames left in the ending phase
  float endTime;       // frames spent ending; -0.5 before
  float prevTime;      // time before this tick's advance
  int32_t groupId;     // -1 free, -2 reserved during creation
  int32_t serial;
  int32_t childRefs;   // children that read this effect during the tick
  int32_t trailIndex;  // -1 none
  uint32_t lastAdvanceFrame;  // the graphics frame counter at the last advancing update
  int32_t eventState[4];      // of event entries of kind 12
  ModelNode* modelInstance;
  float* timeScale;    // multiplies the tick step; null for 1
  float* hitBTimeScale;  // time scales for on-hit children, set by the hit dispatch
  float* hitATimeScale;
  float drawScale;
  // The creator's block in one of its two layouts: a general request's
  // parameters or a character attack's hit information.
  union {
    EffectParamBlock userData;
    EffectHitInfo hitInfo;
  };
  uint8_t matrixGiven;  // a start matrix came with a parent
  uint8_t updated;      // advanced (or has a trail) this tick: drawn
  int8_t scaled;        // above 0: the base matrix carries a scale
  uint8_t drawPass;     // 255 before the first update
  uint8_t hitSpawned;   // the on-hit children of this update are out
  int32_t handOver;     // handed to a defender hit inside the effect-time window
};

struct EfxSlot {
  EfxDef* def;  // null while free
  int32_t next, prev;                // in the draw list, -1 none
  int32_t nextCreated, prevCreated;  // in the creation-order list
  EfxObject* object;  // the slot's object for the whole run
};

// Heads and tails of the five draw lists and the creation-order list (-1
// when empty), and the group and serial counters: one set for the program.
struct EfxLiveLists {
  int32_t head[kEfxDrawLists];
  int32_t tail[kEfxDrawLists];
  int32_t createdHead;
  int32_t createdTail;
  int32_t nextGroup;
  int32_t nextSerial;
  uint32_t changes;  // counts every link and unlink: a walk's place stays good while it stands
};
EfxLiveLists& GetEfxLiveLists();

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

  // The first idle instance of the model name, now in use; null when none.
  // Idle entries of other names passed on the way age by one.
  ModelNode* Take(const char* name);
  // A new idle instance of the definition's model in the first empty entry,
  // else in place of the oldest idle one. 0 when every entry is in use or no
  // instance can be made, else 1.
  int32_t Add(const EfxDef* def);
  // The entry of the instance becomes idle: 1; -1 when it already was, 0
  // for an instance the cache does not hold.
  int32_t Return(const ModelNode* instance);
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
  // Camera-derived matrices, computed at most once per tick or draw call.
  Mat44 billboard{};       // turns local axes to face the camera
  Mat44 yawFacing{};       // the same about the vertical axis only
  Mat44 lyingBillboard{};  // the billboard laid flat
  Vec4 viewDirection{};    // w kEfxUnset while not computed
  Mat44 viewCopy{};
  // Identity view and projection of screen-space effects.
  Mat44 screenMatrices[2]{};
  // The definitions in use, by id ascending, compacted at the front.
  EfxDef* sorted[kEfxDefCount]{};
  EfxBlockPool heads{nullptr, 0, kEfxHeadBytes};
  EfxBlockPool vectorBlocks{nullptr, 0, sizeof(EfxMotionVectors)};
  EfxBlockPool names{nullptr, 0, kEfxNameBytes};
  EfxDef defs[kEfxDefCount]{};
  EfxSlot slots[kEfxSlotCount]{};
  EfxObject* objects = nullptr;  // "efxnode": slot i has object i
  LocusTrail* trails[kEfxTrailCount]{};
  Sema lock{};  // "EfxSema"
  EfxHookTable hooks{};
  int32_t slotCursor = 0;  // the last slot taken
  int32_t defCursor = 0;   // the next definition record to try

  int32_t SlotIndex(const EfxSlot* slot) const { return static_cast<int32_t>(slot - slots); }
};

// Binds the library to the graphics system and its texture manager, with
// its lock, its 600 effect objects and empty lists. Unless keep is set (the
// library is fresh) everything it holds is released first. Then the
// definitions' resources are loaded (keep 0, level 0).
void EfxInit(EfxLibrary* library, GraphicSystem* graphics, int32_t keep);
// Sets all eleven hooks to null.
void EfxClearHooks(EfxLibrary* library);
// Releases every live effect and every definition with its resources, the
// pools' pages and the effect objects. Returns 0.
int32_t EfxShutdown(EfxLibrary* library);

// A live effect of the definition id at the position (on the parent slot
// when it is 0 or more), given its first update; its slot, or -1 when the
// id has no creatable definition or all 600 slots are live. user_data is
// copied up to the size of EffectParamBlock. group_id -1 takes a new group;
// scaled 0 works it out from the matrices.
int32_t EfxCreate(EfxLibrary* library, int32_t id, const Vec4* position, const Mat44* attach_a, const Mat44* attach_b,
                  const Mat44* start, float delay, const void* user_data, int32_t user_size, int32_t parent_slot,
                  int32_t scaled, float* time_scale, void* owner, int32_t group_id, float draw_scale);
// EfxCreate on the parent's slot, with a new group and the parent's draw
// scale. -1 for a parent that is not a slot of this library.
int32_t EfxCreateChild(EfxLibrary* library, int32_t id, const Vec4* position, const Mat44* attach_a,
                       const Mat44* attach_b, const Mat44* start, float delay, const void* user_data, int32_t user_size,
                       EfxSlot* parent, int32_t scaled, float* time_scale, void* owner);

// Stopping puts an effect at its end, so that its next update starts the
// ending phase; immediate skips the ending phase, and the effect goes at the
// first update that may destroy it. Each returns the number stopped.
//
// Every effect of the id, in slot order. With steps other than 0 they are
// then run to their end by quick updates from one budget of steps shared by
// all of them (a negative budget does not run out).
int32_t EfxStopById(EfxLibrary* library, int32_t id, int32_t immediate, int32_t steps);
// Every effect of the owner; with onlyOwnerBound only those bound to it
// (behaviour flag 0x400).
int32_t EfxStopByOwner(EfxLibrary* library, const void* owner, int32_t immediate, int32_t onlyOwnerBound);
int32_t EfxStopByGroup(EfxLibrary* library, int32_t group, int32_t immediate);

// Whether the effect is in its ending phase (counting down, or over and
// waiting to go): such an effect is live to neither look-up below.
bool EfxIsEnding(const EfxObject* object);
// The effect with the serial that has started, waits for no delay and is not
// ending; null when none.
EfxSlot* EfxFindBySerial(EfxLibrary* library, int32_t serial);
// Walks the draw lists in order, numbering the effects passed from 0: the
// first at or after start that was updated this tick, has a hit sphere and
// is not ending. Its number goes to *index (-1 with none found) when index
// is given. A walk that asks for the effects after the last one found goes
// on from there while the lists stand as they were.
EfxSlot* EfxEnumLive(EfxLibrary* library, int32_t start, int32_t* index);

// Whether any effect object is live. Definitions' resources stay while one
// is.
bool EfxAnyLive(const EfxLibrary* library);

// Every definition's texture and the textures of its model get the keep
// mark of the level (MarkTextures) or lose marks deeper than it. Return 0.
int32_t EfxMarkTextures(EfxLibrary* library, int32_t level);
int32_t EfxUnmarkTextures(EfxLibrary* library, int32_t level);
// Releases every live effect and trail buffer; the lists become empty.
// Returns 0.
int32_t EfxResetAll(EfxLibrary* library);
// Releases the definitions read from the file of that base name, after every
// live effect (of any file) is gone. Returns 0.
int32_t EfxReleaseFile(EfxLibrary* library, const char* name);
// After every frame: gives effects made this frame their model instances.
void EfxAttachModels(EfxLibrary* library, const Mat44* view, const Mat44* projection);
// The shadow setting changed: every effect model follows it.
void EfxRefreshShadowFlags(EfxLibrary* library);
// Every live effect forgets the object: its attachment and time-scale
// pointers to it, its owner (an effect bound to it ends), and through hook
// 10 what the game keeps of it. 1.
int32_t EfxForgetReference(EfxLibrary* library, void* reference);

// The texture manager the library loads through; null when there is none.
CTexMgr* EfxTextures(const EfxLibrary* library);

// The view caches computed from the view matrix when the mark says they are
// not; the per-tick form lays the lying billboard's y axis the other way.
const Mat44& EfxBillboard(EfxLibrary* library, const Mat44& view);
const Mat44& EfxYawFacing(EfxLibrary* library, const Mat44& view);
const Mat44& EfxLyingBillboard(EfxLibrary* library, const Mat44& view, bool tickForm);
// Marks the billboard, yaw-facing and lying caches not computed.
void EfxForgetViewCaches(EfxLibrary* library);
