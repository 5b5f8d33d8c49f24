// Timed emitters that a character's action script starts. A node effect
// emitter (`CEfxCont`, pool "CEfxCont", 8) starts an effect again and again
// at randomly picked model nodes of its owner, keeping consecutive picks
// apart by a minimum distance; a sound emitter (`CPSECont`, pool
// "CPSECont", 16) plays a sound again and again at a point or on its
// owner (its per-tick step belongs to the game scene). Each pool has a
// reader/writer lock in the game object against the character-removal
// path; ended emitters leave through the deferred queue (kinds 43, 44).
#pragma once

#include <cstdint>

#include "core/math/vector.h"

class CCharMgr;
struct ModelNode;
struct RwLock;

constexpr uint32_t kEfxContCapacity = 8;
constexpr uint32_t kPSEContCapacity = 16;
// Deferred-release kinds that free one emitter.
constexpr uint32_t kAtodeEfxCont = 43;
constexpr uint32_t kAtodePSECont = 44;
// What an emitter counts down by: the owner's time scale, its second time
// scale, or the global time factor.
enum EmitterSpeedSource : int32_t {
  kEmitterOwnerScale = 0,
  kEmitterOwnerScale2 = 1,
  kEmitterGlobalFactor = 2,
};
// A position x below this plays a sound without position.
constexpr float kNoSoundPosition = -20000.0f;

struct CEfxCont {
  Vec4 lastPosition;  // where the last emission was; (-100000, 0, 0, 0) at first
  CCharMgr* owner;
  ModelNode** nodes;  // the eligible nodes ("CEfxNode" block from the back)
  int16_t nodeCount;
  int16_t lastNode;  // -1 before the first emission
  int32_t effect;
  float remaining;     // ends below 0
  float interval;      // between emissions
  float nextEmission;  // an emission happens when remaining falls to or below it
  const float* speedSource;
  int32_t attach;  // 0 placed at the node, turned to the owner; else bound to the node
  float spacing;   // least distance between consecutive emission points
};

struct CPSECont {
  CCharMgr* owner;  // an emitter without owner is not kept
  int32_t sound;
  float duration;
  float remaining;  // ends below 0
  float interval;
  float nextPlay;  // a play happens when remaining falls to or below it
  float fadeIn, fadeOut;  // volume ramps; negative: none
  int32_t relative;       // 0 fixed in the world at creation; else an offset from the owner
  float position[3];      // x below -20000: no position
  int32_t volume;         // 100
  int32_t motion;         // the owner's motion on the tracked layer; -1 not tracked
  int32_t layer;
};

// The entries of the tree below the root (a node once for each child that
// has children, and once for each childless child when it qualifies: its
// world z at least -20000 and a mesh or shown); leaves are never entries.
int32_t CountEffectNodes(ModelNode* root);
// Writes the same entries in the same order; returns how many it wrote
// (at most capacity).
int32_t CollectEffectNodes(ModelNode* root, ModelNode** out, int32_t capacity);

// Starts a node effect emitter on the owner's model; nothing with eight
// live, without an owner or model, or without eligible nodes.
void EfxContCreate(CCharMgr* owner, int32_t effect, int32_t duration, int32_t interval, int32_t speedSource,
                   int32_t attach, float spacing);
// One tick of every node effect emitter.
void EfxContUpdate();
// Starts a timed sound; nothing with sixteen live or without an owner. The
// sixth value is not used.
void PSEContCreate(CCharMgr* owner, int32_t sound, float x, float y, float z, float unused, float duration,
                   float interval, int32_t relative, int32_t trackMotion, int32_t layer, float fadeIn, float fadeOut);
// Queues the release of every emitter of the owner (next flush).
void EfxContReleaseByOwner(const CCharMgr* owner);
void PSEContReleaseByOwner(const CCharMgr* owner);
// Frees every emitter at once (map loading and release).
void EfxContFreeAll();
void PSEContFreeAll();
// Frees an emitter's node array.
void EfxContFreeBuffer(CEfxCont* emitter);
// Deferred kinds 43 and 44: the emitter leaves its pool and its other
// queued releases are revoked. Nothing for one the pool does not hold.
void EfxContRelease(CEfxCont* emitter);
void PSEContRelease(CPSECont* emitter);
// The game object's locks over the two pools; null without a game.
RwLock* EfxContLock();
RwLock* PSEContLock();
