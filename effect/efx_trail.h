// Trail buffers ("locus"): the fading ribbons that trail effects (types 5
// and 6) leave behind them, a ring of vertex pairs in world space per live
// trail effect, up to 128 at once. So far the calls the effect update makes;
// until trails are sampled and drawn no buffer is handed out, and a trail
// effect lives on without one.
#pragma once

#include <cstdint>

struct EfxDef;
struct EfxLibrary;
struct EfxSlot;
struct Vec4;

constexpr int32_t kEfxTrailCount = 128;

struct LocusTrail {
  uint32_t count;         // vertices in the ring
  uint32_t head;          // the oldest live vertex
  uint32_t tail;          // where the next sample pair goes
  float life;             // frames a point lives
  float fadeStart;        // age from which a point fades
  uint32_t closed;        // 1 once the effect ends: no more samples
  uint32_t subdivisions;  // curve points per sample, at least 1
  uint8_t* vertices;
  uint8_t* baseAlpha;
  float* ages;
  float* lengths;
};

// A trail buffer for an effect of the definition: its index 0..127, or -1
// when none can be had (the effect then lives on without a trail).
int32_t EfxTrailAlloc(EfxLibrary* library, const EfxDef* def);
// Appends a sample pair with the edge points a and b.
void EfxTrailAddPair(LocusTrail* trail, const Vec4* a, const Vec4* b, int32_t flip);
// A sample across the effect's on-screen motion, half-width w either side
// of its position.
void EfxTrailAddRibbon(EfxLibrary* library, int32_t slotIndex, float halfWidth, EfxSlot* slot, int32_t flip);
// Ages the points by step; 0 when the trail is empty and closed, else 1.
int32_t EfxTrailFade(LocusTrail* trail, float step, int32_t flip);
