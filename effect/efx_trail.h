// Trail buffers ("locus"): the fading ribbons that trail effects (types 5
// and 6) leave behind them, a ring of vertex pairs in world space per live
// trail effect, up to 128 at once. The effect update adds one sample pair
// per whole frame of effect time and fades the points every update; the
// effect drawing draws the ring as triangle strips.
#pragma once

#include <cstdint>

struct EfxDef;
struct EfxLibrary;
struct EfxSlot;
struct Mat44;
struct PolygonVertex;
struct Vec4;

constexpr int32_t kEfxTrailCount = 128;

// One block from the arena ("locusvtex"): this header, then the vertices,
// ages, lengths and base alphas of the ring. Every index stays below count.
struct LocusTrail {
  uint32_t count;         // vertices in the ring, even
  uint32_t head;          // the oldest live vertex
  uint32_t tail;          // where the next sample pair goes; head == tail: empty
  float life;             // frames a point lives
  float fadeStart;        // age from which a point fades
  uint32_t closed;        // 1 once the effect ends: no more samples
  uint32_t subdivisions;  // s: each sample takes 2 s vertices, 2 (s - 1) of them curve points
  PolygonVertex* vertices;
  uint8_t* baseAlpha;     // the alpha a vertex had when written
  float* ages;            // frames
  float* lengths;         // from a sample to the next, for the curve tangents
};

// Vertices of the ring for the definition: (2 x trailLife + 6) x s, where s
// is its column count (at least 1); 0 or less means the definition cannot
// have a trail.
int64_t EfxTrailVertexCount(const EfxDef* def);

// A trail buffer for an effect of the definition: its index 0..127, or -1
// when the definition's ring would be empty, all 128 are in use, or the
// arena has no room (then after an "Error" box). The effect then lives on
// without a trail.
int32_t EfxTrailAlloc(EfxLibrary* library, const EfxDef* def);
// Appends a sample pair with the edge points a and b, with the curve points
// between it and the previous pair when the trail subdivides. When samples
// come faster than points expire, the oldest are overwritten and the head
// moves on past them. flip: the texture is turned (draw flag 0x800).
void EfxTrailAddPair(LocusTrail* trail, const Vec4* a, const Vec4* b, int32_t flip);
// A sample across the effect's on-screen motion, half-width w either side
// of its position, facing the camera.
void EfxTrailAddRibbon(EfxLibrary* library, int32_t slotIndex, float halfWidth, EfxSlot* slot, int32_t flip);
// Writes into vertex `target` the point at t (0..1) of the cubic Hermite
// curve from p1 to p2, the tangents taken from the neighbours p0 and p3
// weighted by the segment lengths l0 (p0 to p1), l1 (p1 to p2) and l2 (p2 to
// p3); colour, alpha and texture coordinates go linearly from p1 to p2.
void EfxTrailInterpolate(PolygonVertex* vertices, uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3, float l0,
                         float l1, float l2, uint32_t target, float t);
// Ages the points by step: the expired leave, the old fade, and each gets
// its along-trail texture coordinate. 0 when the trail is empty and closed
// (it can go), else 1. A null trail counts as empty and closed.
int32_t EfxTrailFade(LocusTrail* trail, float step, int32_t flip);
// Queues the ring from head to tail as triangle strips in world space with
// the texture, the camera's matrices, the colour multiplier and the added
// colour, and the graphics system's polygon flag. 1.
int32_t EfxTrailDraw(const LocusTrail* trail, int32_t textureSlot, EfxLibrary* library, const Mat44* view,
                     const Mat44* projection, const Vec4* colour, const Vec4* colour2);
