// Effect containers: effects held for an owner with a buffer of their own.
// So far the record and the release of its buffer; the containers' update
// comes with the effects.
#pragma once

#include <cstdint>

struct CEfxCont {
  void* buffer;  // an arena block or null
};

// A timed sound an action script starts ("CPSECont" pool): it plays again
// and again at a point or on its owner. Its step belongs to the game scene.
class CCharMgr;
// A position x below this plays a sound without position.
constexpr float kNoSoundPosition = -20000.0f;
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

// Frees the container's buffer before the container leaves its pool.
void EfxContFreeBuffer(CEfxCont* container);
