/*
 * Builds, ages and draws ribbons kept in rings of vertex pairs. EfxTrailAddPair writes at the
 * tail, called directly or through EfxTrailAddRibbon, which works out the two edge points.
 * EfxTrailFade ages the range from head to tail and moves the head past expired points, and
 * EfxTrailDraw turns what is left into strips. Equal head and tail mean empty, so a ring must not
 * fill up completely. With subdivisions above 1 the samples sit 2 s vertices apart and curve
 * points fill the gap.
 */
#include "effect/efx_trail.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/math/matrix.h"
#include "core/memory/mem_alloc.h"
#include "effect/efx_library.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/draw_2d.h"
#include "graphics/texture/tex_mgr.h"
#include "platform/os.h"

namespace {

constexpr char kTrailTag[] = "locusvtex";
constexpr uint8_t kOpaque = 255;
constexpr uint32_t kControlPoints = 4;
// Each vertex costs its 24 bytes, an age, a length and a base alpha.
constexpr uint32_t kBytesPerVertex = sizeof(PolygonVertex) + 4 + 4 + 1;

constexpr Mat44 kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// The C++ remainder keeps the sign of the index, so a negative one is lifted by n: with n = 104,
// -2 gives 102. n must not be zero.
uint32_t Wrap(int64_t index, uint32_t n) {
  const int64_t m = index % static_cast<int64_t>(n);
  return static_cast<uint32_t>(m < 0 ? m + n : m);
}

// Vertices from `from` forward to `to`, wrapping.
uint32_t Distance(uint32_t from, uint32_t to, uint32_t n) { return Wrap(static_cast<int64_t>(to) - from, n); }

void SetPosition(PolygonVertex& v, const Vec4& p) {
  v.x = p.x;
  v.y = p.y;
  v.z = p.z;
}

Vec4 PositionOf(const PolygonVertex& v) { return Vec4::Vec4XYZ(v.x, v.y, v.z); }

uint8_t LerpByte(uint8_t a, uint8_t b, float t) {
  return static_cast<uint8_t>(static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * t);
}

// The sample indices ending with `newest`, oldest first: up to four, each
// 2 s vertices before the next, none before the head.
uint32_t GatherSamples(const LocusTrail& trail, uint32_t newest, uint32_t* out) {
  const uint32_t n = trail.count;
  const uint32_t stride = 2 * trail.subdivisions;
  // A step back that lands behind the head measures at least this far from it, which ends the
  // walk. With n = 104, head 16, newest 24 and stride 8, reach is 8; vertex 16 is taken, and
  // vertex 8 measures 96 and stops it.
  const uint32_t reach = Distance(trail.head, newest, n);
  uint32_t found[kControlPoints];
  uint32_t count = 0;
  found[count++] = newest;
  for (uint32_t back = 1; back < kControlPoints; ++back) {
    const uint32_t at = Wrap(static_cast<int64_t>(newest) - static_cast<int64_t>(back) * stride, n);
    // The previous pair is always used; earlier ones only while live.
    if (back > 1 && !(Distance(trail.head, at, n) < reach)) break;
    if (back > 1 && Distance(at, newest, n) != back * stride) break;
    found[count++] = at;
  }
  for (uint32_t i = 0; i < count; ++i) out[i] = found[count - 1 - i];
  return count;
}

}  // namespace

int64_t EfxTrailVertexCount(const EfxDef* def) {
  if (def == nullptr) return 0;
  // 64-bit arithmetic keeps a large life from overflowing before EfxTrailAlloc checks the size.
  // Life 20 with 4 columns gives (40 + 6) x 4 = 184 vertices. The result is a multiple of 2 s, so
  // samples land on the same places after each wrap.
  const int64_t s = std::max<int64_t>(def->columns, 1);
  return (2 * static_cast<int64_t>(def->trailLife) + 6) * s;
}

int32_t EfxTrailAlloc(EfxLibrary* library, const EfxDef* def) {
  if (library == nullptr || def == nullptr) return -1;
  // A negative life from the file would make an empty or negative ring.
  const int64_t n = EfxTrailVertexCount(def);
  if (n <= 0) return -1;
  SemaGuard guard(library->lock);
  int32_t index = -1;
  for (int32_t i = 0; i < kEfxTrailCount && index < 0; ++i)
    if (library->trails[i] == nullptr) index = i;
  if (index < 0) return -1;

  // 184 vertices at 33 bytes make 6072 bytes plus the header. The sum stays 64-bit until it is
  // known to fit MemAlloc's 32-bit size.
  const uint64_t bytes = sizeof(LocusTrail) + static_cast<uint64_t>(n) * kBytesPerVertex;
  void* block = bytes <= 0xFFFFFFF0u ? MemAlloc(static_cast<uint32_t>(bytes), kTrailTag) : nullptr;
  if (block == nullptr) {
    platform::ShowMessageBox("Error", "CLWMemory Allocation Failed.", platform::MessageIcon::Error);
    return -1;
  }
  auto* trail = static_cast<LocusTrail*>(block);
  auto* at = static_cast<uint8_t*>(block) + sizeof(LocusTrail);
  const auto count = static_cast<uint32_t>(n);
  trail->count = count;
  trail->head = trail->tail = 0;
  trail->life = static_cast<float>(def->trailLife);
  trail->fadeStart = static_cast<float>(def->trailFadeStart);
  trail->closed = 0;
  trail->subdivisions = static_cast<uint32_t>(std::max<int32_t>(def->columns, 1));
  // The arrays share the block, with the byte alphas last so that they cannot misalign the floats.
  // EfxFreeTrail releases everything with one MemFree.
  trail->vertices = reinterpret_cast<PolygonVertex*>(at);
  at += count * sizeof(PolygonVertex);
  trail->ages = reinterpret_cast<float*>(at);
  at += count * 4;
  trail->lengths = reinterpret_cast<float*>(at);
  at += count * 4;
  trail->baseAlpha = at;
  for (uint32_t i = 0; i < count; ++i) trail->vertices[i] = PolygonVertex{0, 0, kOpaque, kOpaque, kOpaque, 0, 0, 0, 0};
  std::memset(trail->ages, 0, count * 4);
  std::memset(trail->lengths, 0, count * 4);
  std::memset(trail->baseAlpha, 0, count);
  library->trails[index] = trail;
  return index;
}

void EfxTrailAddPair(LocusTrail* trail, const Vec4* a, const Vec4* b, int32_t flip) {
  if (trail == nullptr || a == nullptr || b == nullptr || trail->count == 0) return;
  const uint32_t n = trail->count;
  const uint32_t s = trail->subdivisions;
  const bool wasEmpty = trail->tail == trail->head;
  const uint32_t before = trail->tail;
  const uint32_t used = Distance(trail->head, before, n);

  // 1. Room for the curve points between the previous pair and this one.
  uint32_t at = before;
  // The tail stands just after the previous pair, so going back 2 and on 2 s puts the new pair one
  // sample distance further. With s = 4 and the first pair at 0, the tail is 2 and the new pair
  // goes to 8, leaving 2 to 7 for three pairs of curve points. In an empty ring there is nothing
  // to join, and the pair goes to the tail itself.
  if (s > 1 && !wasEmpty) at = Wrap(static_cast<int64_t>(before) - 2 + 2 * static_cast<int64_t>(s), n);
  const uint32_t written = s > 1 && !wasEmpty ? 2 * s : 2;

  // 2. The pair.
  PolygonVertex* v = trail->vertices;
  const uint32_t ia = at, ib = Wrap(at + 1, n);
  SetPosition(v[ia], *a);
  SetPosition(v[ib], *b);
  v[ia].r = v[ia].g = v[ia].b = kOpaque;
  v[ia].a = kOpaque;
  v[ib].r = v[ia].r, v[ib].g = v[ia].g, v[ib].b = v[ia].b, v[ib].a = v[ia].a;
  trail->baseAlpha[ia] = trail->baseAlpha[ib] = kOpaque;
  trail->ages[ia] = trail->ages[ib] = 0.0f;
  if (flip != 0) {
    v[ia].u = 1.0f;
    v[ia].v = 0.0f;
    v[ib].u = 0.0f;
  } else {
    v[ia].u = 0.0f;
    v[ia].v = -1.0f;
    v[ib].v = 0.0f;
  }

  // 3. Segment lengths and the curve points towards the previous pair.
  if (s > 1) {
    // The distance to the next sample is unknown until that sample arrives; the next call fills it
    // in.
    trail->lengths[ia] = trail->lengths[ib] = 0.0f;
    if (!wasEmpty) {
      const uint32_t prev = Wrap(static_cast<int64_t>(at) - 2 * static_cast<int64_t>(s), n);
      const uint32_t prevB = Wrap(prev + 1, n);
      trail->lengths[prev] = PositionOf(v[prev]).Dist3(*a);
      trail->lengths[prevB] = PositionOf(v[prevB]).Dist3(*b);
      const uint32_t span = Distance(prev, at, n);
      uint32_t samples[kControlPoints];
      // The previous pair is part of the result even when it is the only other sample, so count is
      // at least 2 and count - 2 below is valid.
      const uint32_t count = GatherSamples(*trail, at, samples);
      for (uint32_t edge = 0; edge < 2; ++edge) {
        // Control points p0..p3 around the segment from the previous pair
        // (p1) to the new one (p2); a missing neighbour repeats its end.
        const uint32_t p2 = samples[count - 1] + edge;
        const uint32_t p1 = samples[count - 2] + edge;
        const uint32_t p0 = count >= 3 ? samples[count - 3] + edge : p1;
        const float l0 = count >= 3 ? trail->lengths[p0] : 0.0f;
        const float l1 = trail->lengths[p1];
        for (uint32_t j = 2; j < span; j += 2) {
          const uint32_t target = Wrap(static_cast<int64_t>(prev) + j + edge, n);
          // The new pair has no follower yet, so p2 also serves as p3 with length 0 and the curve
          // arrives along the chord. With s = 4 the span is 8 and t takes the values 0.25, 0.5 and
          // 0.75.
          EfxTrailInterpolate(v, Wrap(p0, n), Wrap(p1, n), Wrap(p2, n), Wrap(p2, n), l0, l1, 0.0f, target,
                              static_cast<float>(j) / static_cast<float>(span));
          // Curve points take the age of the pair behind them, so they expire together with it and
          // the head can pass them in one run.
          trail->ages[target] = trail->ages[Wrap(p1, n)];
          trail->baseAlpha[target] = trail->baseAlpha[Wrap(p1, n)];
        }
      }
    }
  }

  // 4. On; a write that reached the oldest points drops them.
  trail->tail = Wrap(at + 2, n);
  // A tail that met the head would read as empty, so the head goes 2 past the new tail and n - 2
  // vertices stay live. With n = 104, s = 4, head 0 and tail 98, 98 + 8 reaches 104: the pair goes
  // to 0, the tail to 2 and the head to 4.
  if (!wasEmpty && used + written >= n) trail->head = Wrap(trail->tail + 2, n);
}

void EfxTrailInterpolate(PolygonVertex* vertices, uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3, float l0,
                         float l1, float l2, uint32_t target, float t) {
  const PolygonVertex& a = vertices[p1];
  const PolygonVertex& b = vertices[p2];
  const Vec4 q0 = PositionOf(vertices[p0]), q1 = PositionOf(a), q2 = PositionOf(b), q3 = PositionOf(vertices[p3]);
  // Each tangent is weighted by this segment's share of the two lengths that meet at its end.
  // Equal lengths give 0.5; a missing neighbour with length 0 gives 1, which leaves the plain
  // chord. Lengths that sum to almost nothing also give 1, to avoid dividing by zero.
  const float w1 = l0 + l1 < 0.001f ? 1.0f : l1 / (l0 + l1);
  const float w2 = l1 + l2 < 0.001f ? 1.0f : l1 / (l1 + l2);
  const Vec4 tangent1 = q2.Sub(q0).Scale(w1);
  const Vec4 tangent2 = q3.Sub(q1).Scale(w2);
  const float t2 = t * t, t3 = t2 * t;
  // Weights of the two ends and the two tangents. At t = 0.5 they are 0.5, 0.5, 0.125 and -0.125,
  // so equal tangents cancel out and the point is the midpoint.
  const float h1 = 2.0f * t3 - 3.0f * t2 + 1.0f;
  const float h2 = 3.0f * t2 - 2.0f * t3;
  const float h3 = t3 - 2.0f * t2 + t;
  const float h4 = t3 - t2;
  const Vec4 point = q1.Scale(h1).Add(q2.Scale(h2)).Add(tangent1.Scale(h3)).Add(tangent2.Scale(h4));
  PolygonVertex out;
  SetPosition(out, point);
  out.r = LerpByte(a.r, b.r, t);
  out.g = LerpByte(a.g, b.g, t);
  out.b = LerpByte(a.b, b.b, t);
  out.a = LerpByte(a.a, b.a, t);
  out.u = a.u + (b.u - a.u) * t;
  out.v = a.v + (b.v - a.v) * t;
  vertices[target] = out;
}

void EfxTrailAddRibbon(EfxLibrary* library, int32_t slotIndex, float halfWidth, EfxSlot* slot, int32_t flip) {
  if (library == nullptr || slot == nullptr || slot->object == nullptr) return;
  const EfxObject* o = slot->object;
  if (o->trailIndex < 0 || o->trailIndex >= kEfxTrailCount) return;
  (void)slotIndex;
  // Before the first draw there is no camera yet: face the world axes.
  const Mat44& view = library->viewCopy.m[12] < kEfxUnsetBelow ? kIdentity : library->viewCopy;
  Vec4 sideA = Vec4::Vec4XYZ(halfWidth, 0.0f, 0.0f);
  Vec4 sideB = Vec4::Vec4XYZ(-halfWidth, 0.0f, 0.0f);
  Vec4 d = o->position.Sub(o->prevPosition);
  // Without motion there is no direction to normalize, and the edges stay along the billboard's x
  // axis. Otherwise the motion is seen through the view and its screen angle turns both edge
  // offsets.
  if (d.x != 0.0f || d.y != 0.0f || d.z != 0.0f) {
    d.Normalize3();
    Vec4 seen;
    Vec3Rotate(seen, d, view);
    const float heading = CalcAngle2D(seen.x, seen.y);
    sideA.RotateZ(-heading);
    sideB.RotateZ(-heading);
  }
  Mat44 facing = EfxBillboard(library, view);
  if (o->scaled > 0) {
    Mat44 scale;
    MatScaleOnly(scale, o->world);
    scale.Mul(facing, EfxBillboard(library, view));
  }
  Vec4 a, b;
  Vec3Rotate(a, sideA, facing);
  Vec3Rotate(b, sideB, facing);
  a = a.Add(o->position);
  b = b.Add(o->position);
  EfxTrailAddPair(library->trails[o->trailIndex], &a, &b, flip);
}

int32_t EfxTrailFade(LocusTrail* trail, float step, int32_t flip) {
  if (trail == nullptr) return 0;
  const float k = trail->life > 1.0f ? 1.0f / trail->life : 1.0f;
  if (trail->head == trail->tail) return trail->closed != 0 ? 0 : 1;
  const uint32_t n = trail->count;
  const float fadeSpan = trail->life - trail->fadeStart;
  for (uint32_t i = trail->head; i != trail->tail; i = i + 1 == n ? 0 : i + 1) {
    PolygonVertex& v = trail->vertices[i];
    const float age = trail->ages[i] += step;
    if (age > trail->life) {
      // The head follows the loop index, so one pass can drop a whole run of expired points. The
      // pass that drops the last one still returns 1; the next call finds the ring empty and
      // returns 0 if it is closed.
      if (i == trail->head) trail->head = i + 1 == n ? 0 : i + 1;
      v.a = 0;
    } else if (age > trail->fadeStart) {
      if (fadeSpan >= 1.0f) {
        const float f = std::clamp((age - trail->fadeStart) / fadeSpan, 0.0f, 1.0f);
        // Scaled from the alpha at writing, not the current one, so repeated updates do not
        // compound. With life 20 and fade start 10, age 15 gives f = 0.5, and 255 becomes 127.
        v.a = static_cast<uint8_t>(static_cast<float>(trail->baseAlpha[i]) * (1.0f - f));
      } else {
        v.a = 0;
      }
    }
    const float along = std::max(std::min(age * k, 1.0f), 0.0f);
    if (flip != 0)
      v.v = -along;
    else
      v.u = along;
  }
  return 1;
}

int32_t EfxTrailDraw(const LocusTrail* trail, int32_t textureSlot, EfxLibrary* library, const Mat44* view,
                     const Mat44* projection, const Vec4* colour, const Vec4* colour2) {
  if (trail == nullptr || library == nullptr || trail->head == trail->tail) return 1;
  CTexMgr* tex = EfxTextures(library);
  if (tex == nullptr) return 1;
  const int32_t flag = library->graphics != nullptr ? library->graphics->polygon_flag : 0;
  const uint32_t n = trail->count;
  const PolygonVertex* v = trail->vertices;
  const auto strip = [&](const PolygonVertex* first, uint32_t count) {
    tex->DrawPolygon3D(textureSlot, &kIdentity, view, projection, first, static_cast<int32_t>(count),
                       kPrimTriangleStrip, colour, colour2, nullptr, flag);
  };
  uint32_t start = trail->head;
  if (trail->tail < trail->head) {
    // The live part runs past the end of the ring: its two pieces and the
    // strip that bridges them.
    strip(v + start, n - start);
    if (trail->tail != 0 && n >= 2) {
      // Neither piece holds the triangles between the ring's last pair and its first, so both
      // pairs are copied side by side into a strip of their own.
      const PolygonVertex bridge[4] = {v[n - 2], v[n - 1], v[0], v[1]};
      strip(bridge, 4);
    }
    start = 0;
  }
  if (trail->tail - start >= 3) strip(v + start, trail->tail - start);
  return 1;
}
