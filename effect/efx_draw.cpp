/*
 * Draws one list of live effects for a camera view, leaving render states in a fixed condition
 * afterwards. EfxDraw walks the list from head to tail and, for each effect of the requested pass,
 * turns the definition's flags into render states, then hands a model or a trail to its own drawer
 * or builds a triangle strip for a textured polygon draw. Strip sizes and strip contents come from
 * the same shape helpers, so a count and its geometry must change together. The matrix for a strip
 * comes from PolygonWorld, which reads camera matrices that EfxDraw stores in the library at the
 * start of the call. States sent through StateSender reach the device only when they change.
 */
#include "effect/efx_draw.h"

#include <algorithm>
#include <cmath>

#include "core/math/math_constants.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "effect/efx_library.h"
#include "effect/efx_trail.h"
#include "game/scene/profile_mark.h"
#include "graphics/cue/command_cue.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/draw_2d.h"
#include "graphics/texture/tex_mgr.h"
#include "model/model_draw.h"
#include "shell/display.h"

namespace {

constexpr float kDegToRad = 0.01745329f;
constexpr float kLayFlat = 1.5708f;
constexpr float kScreenHalfWidth = kEfxScreenUnits * 0.5f;
// Squeezes a shape's own depth on the screen: 100 units become 0.001, so everything stays close to
// kScreenDepth and still keeps its front-to-back order.
constexpr float kScreenDepthScale = 0.00001f;
constexpr float kScreenDepth = 0.1f;
constexpr float kGravityDrop = 0.005f;
// The tables' index of an angle is taken after moving it this far on, so
// that small negative angles index as positive ones.
constexpr float kTableAngleOffset = 62.837986f;
// A soft-edged grid's strip ends with its closing corner this many times more.
constexpr int32_t kSoftEdgeCorners = 7;
constexpr uint8_t kOpaque = 255;
// The largest strip: a soft-edged grid of 127 x 127 quads.
constexpr int32_t kMaxGeometryVertices = (127 + 2) * 127 * 2 + 7 - 2;

constexpr Mat44 kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

enum RenderStateNumber : int32_t {
  kStateBlend = 0,
  kState1 = 1,
  kStateAlphaTest = 2,
  kState3 = 3,
  kStateDepthWrite = 5,
  kStateCull = 6,
  kStateDepthTest = 7,
  kStateDepthFunc = 8,
  kStateDepthCompare = 9,
  kState11 = 11,
  kStatePolygonFlagOff = 23,
  // The size of StateSender's arrays, so a state number sent through it must stay below this.
  kTrackedStates = 24,
};

// The states a list starts from and leaves behind: {state, value}.
constexpr int32_t kStartStates[][2] = {{0, 0}, {7, 0}, {5, 0}, {9, 0}, {8, 0}, {3, 1}, {11, 1}, {6, 0}, {1, 0}};
// Differs from the starting table in depth test, depth write and depth compare, which are left on.
// These are fixed values, not the ones found when the call began.
constexpr int32_t kEndStates[][2] = {{0, 0}, {7, 1}, {5, 1}, {9, 1}, {8, 0}, {3, 1}, {11, 1}, {6, 0}, {1, 0}};

bool TrackOn(const EfxDef* def, int32_t track) { return def->tracks[track].enable != 0; }

// The left matrix takes effect first. The callers depend on this order, as in Product(scale, m),
// where the vertices are scaled before m turns and moves them.
Mat44 Product(const Mat44& a, const Mat44& b) {
  Mat44 out;
  a.Mul(out, b);
  return out;
}
Mat44 Translation(float x, float y, float z) {
  Mat44 m;
  return MatTranslation(m, x, y, z);
}
Mat44 Scaling(float x, float y, float z) {
  Mat44 m;
  return MatScaling(m, x, y, z);
}
Mat44 TurnZ(float radians) {
  Mat44 m;
  return MatRotationZ(m, radians);
}

// Render states as the list last sent them: a state goes out only when it
// differs from that.
class StateSender {
public:
  explicit StateSender(GraphicSystem& gs) : gs_(gs) {}
  // The first send of a state goes out whatever its value, because nothing is known about the
  // device yet. The second value is compared too, since the alpha test carries its reference
  // there. The state number indexes the arrays unchecked.
  void Send(int32_t state, int32_t value1, int32_t value2 = 0) {
    if (known_[state] && value1_[state] == value1 && value2_[state] == value2) return;
    known_[state] = true;
    value1_[state] = value1;
    value2_[state] = value2;
    gs_.SetRenderState(state, value1, value2);
  }
  // Drawing outside the list (a model) changed states behind its back.
  void Forget() { std::fill(std::begin(known_), std::end(known_), false); }

private:
  GraphicSystem& gs_;
  bool known_[kTrackedStates] = {};
  int32_t value1_[kTrackedStates] = {};
  int32_t value2_[kTrackedStates] = {};
};

// What one effect draws with, from its definition.
struct EffectStates {
  int32_t blend;
  int32_t cull;
  int32_t polygonFlag;
};

// A blend number outside 1 to 4 falls back to alpha.
int32_t BlendOf(uint8_t blend) {
  switch (blend) {
    case 1: return 1;   // additive
    case 2: return 2;   // multiply
    case 3: return 14;  // reverse subtract
    case 4: return 15;  // subtract
    default: return 0;  // alpha
  }
}

EffectStates StatesOf(const EfxDef* def) {
  const uint32_t f = def->drawFlags;
  int32_t cull = (f & kEfxDrawCullOther) != 0 ? 2 : 0;
  // Comes second so that no culling wins when a definition sets both cull flags.
  if ((f & kEfxDrawNoCull) != 0) cull = 1;
  return {BlendOf(def->blend), cull, (f & kEfxDrawPolygonFlag) != 0 ? 1 : 0};
}

// Sends every state an effect can vary, so nothing carries over from the effect drawn before it.
// It is also used after a model draw to put the states back.
void SendEffectStates(StateSender& send, const EfxDef* def, const EfxObject* o, const EffectStates& s,
                      int32_t defaultRef) {
  const uint32_t f = def->drawFlags;
  const bool depth = (f & kEfxDrawDepthTest) != 0;
  // Compare and write both need the depth test flag. With the test and no-compare flags (0x3)
  // depth is written without being compared: test 1, write 1, compare 0, function 4. Without the
  // test flag all three are 0.
  const bool compare = depth && (f & kEfxDrawNoDepthCompare) == 0;
  send.Send(kStateBlend, s.blend);
  send.Send(kStateDepthTest, depth ? 1 : 0);
  send.Send(kStateDepthWrite, depth && (f & kEfxDrawNoDepthWrite) == 0 ? 1 : 0);
  send.Send(kStateDepthCompare, compare ? 1 : 0);
  // With the compare off the test passes everything.
  send.Send(kStateDepthFunc, compare ? ((f & kEfxDrawDepthGreater) != 0 ? 2 : 0) : 4);
  send.Send(kState3, (f & kEfxDrawState3Off) != 0 ? 0 : 1);
  send.Send(kState11, (f & kEfxDrawState11Off) != 0 ? 0 : 1);
  send.Send(kStateCull, s.cull);
  send.Send(kState1, (f & kEfxDrawState1On) != 0 ? 1 : 0);
  // A negative reference means the effect has none of its own and takes the one in force when the
  // call began.
  send.Send(kStateAlphaTest, 1, o->alphaRef >= 0 ? o->alphaRef : defaultRef);
}

// Column and row counts are signed bytes, so zero and negative values are raised to the minimum
// here, before anything divides by them.
int32_t AtLeast(int8_t value, int32_t minimum) { return std::max<int32_t>(value, minimum); }

// Has to come last, after shift and rectangle are applied, because those are computed for the
// unswapped axes.
void Finish(PolygonVertex& v, bool turned) {
  if (turned) std::swap(v.u, v.v);
}

// Vertices are white and differ only in alpha; the effect's two colours go to the draw call
// separately.
PolygonVertex Vertex(float x, float y, float z, float u, float v, uint8_t alpha) {
  return PolygonVertex{u, v, kOpaque, kOpaque, kOpaque, alpha, x, y, z};
}

// One strip over a grid of (c + 1) x (r + 1) vertices: a zig-zag per band
// of rows, bands joined by repeating the last vertex of one and the first of
// the next: (c + 2) x r x 2 - 2 vertices.
template <class At>
PolygonVertex* GridStrip(PolygonVertex* out, int32_t c, int32_t r, At at) {
  // For 2 x 2 quads each band gives 6 vertices and the join adds 2, so 14 in all, matching (2 + 2)
  // x 2 x 2 - 2. The join's triangles have no area, and because it adds an even number of
  // vertices, each band starts with the same winding.
  for (int32_t k = 0; k < r; ++k) {
    if (k > 0) *out++ = at(0, k);
    for (int32_t i = 0; i <= c; ++i) {
      *out++ = at(i, k);
      *out++ = at(i, k + 1);
    }
    if (k + 1 < r) *out++ = at(c, k + 1);
  }
  return out;
}

// The grid after minimums are applied. Both the vertex count and the builders take it from the
// helpers below; reading the raw definition in one of them would let the two disagree.
struct GridShape {
  int32_t columns, rows;
  bool soft;
};

GridShape QuadGridShape(const EfxDef* def) {
  const bool soft = (def->drawFlags & kEfxDrawSoftEdges) != 0;
  // Soft edges make border vertices transparent. A single column or row would consist of border
  // alone and vanish; 2 x 2 leaves one opaque vertex in the middle.
  const int32_t minimum = soft ? 2 : 1;
  return {AtLeast(def->columns, minimum), AtLeast(def->rows, minimum), soft};
}
GridShape CylinderShape(const EfxDef* def) {
  // A closed ring needs three sides to enclose anything, a half ring two. Two rows leave a ring
  // between the ends, which stays opaque when soft edges clear both ends.
  return {AtLeast(def->columns, def->type == 2 ? 3 : 2), AtLeast(def->rows, 2),
          (def->drawFlags & kEfxDrawSoftEdges) != 0};
}
GridShape SphereShape(const EfxDef* def) {
  // A full sphere with one row would run from pole to pole with no ring between and have no area.
  // A half sphere can do with one, as its last ring is the wide one.
  return {AtLeast(def->columns, 3), AtLeast(def->rows, def->type == 7 ? 2 : 1),
          (def->drawFlags & kEfxDrawSoftEdges) != 0};
}

// Keeps the pivot point in place while the shape grows. With pivot 0.5 and size 3 the point scales
// to 1.5 and the shift is (3 - 1) x 0.5 = 1, which brings it back to 0.5. At size 1 there is no
// shift.
Vec4 PivotShift(const EfxDef* def, const EfxObject* o) {
  if (!TrackOn(def, kEfxTrackPivot)) return Vec4{};
  return Vec4::Vec4XYZ((o->size.x - 1.0f) * o->pivot.x, (o->size.y - 1.0f) * o->pivot.y,
                       (o->size.z - 1.0f) * o->pivot.z);
}

void BuildQuadGrid(const EfxDef* def, const EfxObject* o, PolygonVertex* out) {
  const GridShape g = QuadGridShape(def);
  const float hx = o->size.x * 0.5f, hy = o->size.y * 0.5f;
  float x0 = -hx, y0 = -hy;
  if (TrackOn(def, kEfxTrackPivot)) {
    x0 -= (o->size.x - 1.0f) * o->pivot.x;
    y0 -= (o->size.y - 1.0f) * o->pivot.y;
  }
  const Vec4& uv = o->uvRect;
  const float u0 = uv.x + o->uvShift.x, u1 = uv.z + o->uvShift.x;
  // Row 0 is the lower edge of the quad, so v starts at the rectangle's bottom and runs to its
  // top.
  const float v0 = uv.w + o->uvShift.y, v1 = uv.y + o->uvShift.y;
  const bool turned = (def->drawFlags & kEfxDrawTextureTurned) != 0;
  const float fc = static_cast<float>(g.columns), fr = static_cast<float>(g.rows);
  const auto at = [&](int32_t i, int32_t k) {
    const float a = static_cast<float>(i) / fc, b = static_cast<float>(k) / fr;
    const bool border = i == 0 || i == g.columns || k == 0 || k == g.rows;
    PolygonVertex v = Vertex(x0 + 2.0f * hx * a, y0 + 2.0f * hy * b, 0.0f, u0 + (u1 - u0) * a, v0 + (v1 - v0) * b,
                             g.soft && border ? 0 : kOpaque);
    Finish(v, turned);
    return v;
  };
  PolygonVertex* end = GridStrip(out, g.columns, g.rows, at);
  if (g.soft) {
    // Copied before the loop, because the end pointer moves. The repeats add only triangles
    // without area, but EfxGeometryVertexCount includes them, so their number must agree.
    const PolygonVertex corner = end[-1];
    for (int32_t i = 0; i < kSoftEdgeCorners; ++i) *end++ = corner;
  }
}

void BuildCylinder(const EfxDef* def, const EfxObject* o, PolygonVertex* out) {
  const GridShape g = CylinderShape(def);
  // Type 2 goes all the way round, the other type half way.
  const float step = (def->type == 2 ? 2.0f * kPi : kPi) / static_cast<float>(g.columns);
  const bool polar = (def->drawFlags & kEfxDrawPolarMapping) != 0;
  const bool turned = (def->drawFlags & kEfxDrawTextureTurned) != 0;
  const Vec4& uv = o->uvRect;
  const Vec4 shift = PivotShift(def, o);
  const float fr = static_cast<float>(g.rows);
  const auto at = [&](int32_t i, int32_t k) {
    const float a = static_cast<float>(i) * step;
    const int idx = SinTableIndex(a + kTableAngleOffset);
    const float rowPart = static_cast<float>(k) / fr;
    // The fourth size component is the far end's radius relative to the near end's, which makes
    // cones possible. With size.x 2, size.w 0.5 and two rows the radii are 1, 0.75 and 0.5.
    const float factor = 1.0f + (o->size.w - 1.0f) * rowPart;
    float u, v;
    if (polar) {
      const int b = SinTableIndex(a + o->uvShift.x * 2.0f * kPi + kTableAngleOffset);
      // Polar mapping lays the rows as rings around the texture's centre. The rectangle 0..1 gives
      // radii from 0 at the first row to 0.5 at the last; the horizontal shift turns the rings, 1
      // being a full turn, and the vertical shift widens them.
      const float rho = uv.x * 0.5f + (uv.z * 0.5f - uv.x * 0.5f) * rowPart + o->uvShift.y;
      u = 0.5f + CosTable[b] * rho;
      v = 0.5f - SinTable[b] * rho;
    } else {
      u = uv.x + o->uvShift.x + static_cast<float>(i) * (uv.z - uv.x) / static_cast<float>(g.columns);
      v = uv.w + o->uvShift.y - static_cast<float>(k) * (uv.w - uv.y) / fr;
    }
    // Only the two end rings fade; the first and last columns stay opaque, so a closed ring shows
    // no gap at its seam.
    const bool edge = k == 0 || k == g.rows;
    PolygonVertex vertex = Vertex(o->size.x * 0.5f * factor * CosTable[idx] - shift.x,
                                  o->size.y * 0.5f * factor * SinTable[idx] - shift.y,
                                  static_cast<float>(k) * o->size.z / fr - shift.z, u, v,
                                  g.soft && edge ? 0 : kOpaque);
    Finish(vertex, turned);
    return vertex;
  };
  GridStrip(out, g.columns, g.rows, at);
}

void BuildSphere(const EfxDef* def, const EfxObject* o, PolygonVertex* out) {
  const GridShape g = SphereShape(def);
  const bool sphere = def->type == 7;
  const float span = sphere ? kPi : kPi * 0.5f;
  const bool polar = (def->drawFlags & kEfxDrawPolarMapping) != 0;
  const bool turned = (def->drawFlags & kEfxDrawTextureTurned) != 0;
  const Vec4& uv = o->uvRect;
  const Vec4 shift = PivotShift(def, o);
  const float fc = static_cast<float>(g.columns);
  const auto at = [&](int32_t j, int32_t k, bool clear) {
    // The last ring takes the exact span and, on a full sphere, a radius of exactly 0. The sine of
    // a rounded pi is not quite 0, so this makes the ring close in a single point.
    const float latitude = k == g.rows ? span : static_cast<float>(k) * span / static_cast<float>(g.rows);
    const float factor = sphere && k == g.rows ? 0.0f : std::sin(latitude);
    const float height = o->size.z * 0.5f * std::cos(latitude);
    const float longitude = 2.0f * kPi * static_cast<float>(polar ? j : j + 1) / fc;
    float u, v;
    if (polar) {
      const int b = SinTableIndex(longitude + o->uvShift.x * 2.0f * kPi + kTableAngleOffset);
      // The ring's radius drives the texture radius, so on a full sphere both halves use the same
      // texture disc, widest at the equator.
      const float rho = uv.x * 0.5f + (uv.z * 0.5f - uv.x * 0.5f) * factor + o->uvShift.y;
      u = 0.5f - CosTable[b] * rho;
      v = 0.5f - SinTable[b] * rho;
    } else {
      u = uv.x + o->uvShift.x + static_cast<float>(j) * (uv.z - uv.x) / fc;
      // The cosine of this angle goes from 0 at the first ring to 1 at the last, so v covers the
      // whole rectangle. On a full sphere the equator gets cos(pi / 4), about 0.71 of the way
      // down.
      const float bend = sphere ? (kPi - latitude) * 0.5f : (kPi - 2.0f * latitude) * 0.5f;
      v = uv.y + o->uvShift.y + (uv.w - uv.y) * std::cos(bend);
    }
    PolygonVertex vertex = Vertex(-o->size.x * 0.5f * std::cos(longitude) * factor - shift.x,
                                  o->size.y * 0.5f * std::sin(longitude) * factor - shift.y, height - shift.z, u, v,
                                  clear ? 0 : kOpaque);
    Finish(vertex, turned);
    return vertex;
  };
  // Band after band; a band ends where the next begins, so no joins.
  for (int32_t k = 0; k < g.rows; ++k)
    for (int32_t j = 0; j <= g.columns; ++j) {
      *out++ = at(j, k, g.soft && k == 0);
      *out++ = at(j, k + 1, g.soft && k + 1 == g.rows);
    }
}

// Half the screen's height in effect units, with the width fixed at kEfxScreenUnits. If that is
// 480, a 1920 x 1080 screen has 4 pixels per unit and gives 540 / 4 = 135. The minimum of 1 avoids
// dividing by a zero width.
float ScreenHalfHeight() {
  const float width = static_cast<float>(std::max(GetScreenWidth(), 1));
  return static_cast<float>(GetScreenHeight()) * 0.5f / (width / kEfxScreenUnits);
}

// Measured in half screen heights, so it is subtracted after the position has been divided by the
// half height. Gravity 1 at time 10 gives 1 x 100 x 0.005 = 0.5. Zero or negative gravity gives no
// drop.
float GravityDrop(const EfxDef* def, const EfxObject* o) {
  return def->gravity > 0.0f ? def->gravity * o->time * o->time * kGravityDrop : 0.0f;
}

// Pivot over size per axis, 0 where the size is nearly 0.
Vec4 PivotFraction(const EfxObject* o) {
  const auto part = [](float p, float s) { return std::fabs(s) < 0.001f ? 0.0f : p / s; };
  return Vec4::Vec4XYZ(part(o->pivot.x, o->size.x), part(o->pivot.y, o->size.y), part(o->pivot.z, o->size.z));
}

const Mat44& LyingBillboard(EfxLibrary* library) { return EfxLyingBillboard(library, library->viewCopy, false); }

const Vec4& ViewDirection(EfxLibrary* library) {
  // Computed on first use and kept for the rest of the EfxDraw call. The w component carries the
  // unset mark, so it must be overwritten with 0 before the vector is stored.
  if (library->viewDirection.w < kEfxUnsetBelow) {
    Vec4 d;
    Vec3Rotate(d, Vec4::Vec4XYZ(0.0f, 1.0f, 0.0f), LyingBillboard(library));
    d.w = 0.0f;
    library->viewDirection = d;
  }
  return library->viewDirection;
}

// The world matrix a polygon effect is drawn with, and whether it goes on
// the screen matrices.
Mat44 PolygonWorld(EfxLibrary* library, const EfxDef* def, const EfxObject* o, bool* onScreen) {
  const uint32_t f = def->drawFlags;
  const bool pivot = TrackOn(def, kEfxTrackPivot);
  *onScreen = (f & kEfxDrawScreenSpace) != 0;
  // On the screen the matrix itself converts effect units into the range -1 to 1, and the function
  // returns before the view offset, which applies only in the world.
  if (*onScreen) {
    const float hh = ScreenHalfHeight();
    const Vec4 q = PivotFraction(o);
    Mat44 m;
    if (def->type == 1) {
      Mat44 turn = kIdentity;
      if (o->rot2d.x != 0.0f) turn = TurnZ(o->rot2d.x * kDegToRad);
      if (pivot) turn = Product(Product(Translation(-q.x, -q.y, -q.z), turn), Translation(q.x, q.y, q.z));
      m = Product(turn, Scaling(1.0f / kScreenHalfWidth, 1.0f / hh, 1.0f));
      m.m[14] = 0.0f;
    } else {
      Mat44 w = o->world;
      if (pivot) w = Product(Product(Translation(-q.x, -q.y, -q.z), w), Translation(q.x, q.y, q.z));
      // Unlike the flat quad, these shapes have depth of their own, so it is squeezed and then
      // moved to kScreenDepth.
      m = Product(w, Scaling(1.0f / kScreenHalfWidth, 1.0f / hh, kScreenDepthScale));
      m.m[14] += kScreenDepth;
    }
    // With a half width of 240 units, x = 120 lands at 0.5, midway between the centre and the
    // right edge.
    m.m[12] = o->position.x / kScreenHalfWidth;
    m.m[13] = o->position.y / hh - GravityDrop(def, o);
    return m;
  }

  Mat44 m;
  if (def->type == 1) {
    m = library->billboard;
    if (o->rot2d.x != 0.0f) {
      Mat44 turn = TurnZ(o->rot2d.x * kDegToRad);
      if (pivot) {
        const Vec4& p = o->pivot;
        turn = Product(Product(Translation(-p.x, -p.y, -p.z), turn), Translation(p.x, p.y, p.z));
      }
      // The turn goes in front of the billboard matrix, so the quad spins in its own plane
      // whatever way the camera looks.
      m = Product(turn, m);
    }
    // Added rather than assigned, because turning about a pivot has already left a translation in
    // the matrix.
    m.m[12] += o->position.x;
    m.m[13] += o->position.y;
    m.m[14] += o->position.z;
    Mat44 scale;
    if (o->scaled <= 0)
      MatScaling(scale, o->drawScale, o->drawScale, o->drawScale);
    else
      MatScaleOnly(scale, o->world);
    // Put in front last, so it scales the vertices alone and leaves the position and pivot offset
    // as they are.
    m = Product(scale, m);
  } else {
    m = o->world;
    if ((f & kEfxDrawFaceCamera) != 0) {
      const bool round = def->type != 3;  // cylinders and spheres lie down to face the camera
      const Mat44& facing = (f & kEfxDrawFaceYawOnly) != 0 ? EfxYawFacing(library, library->viewCopy)
                            : round                        ? LyingBillboard(library)
                                                           : library->billboard;
      // The facing turn comes after the world matrix and so swings the effect's translation round
      // as well. The flag tested next sets the position again for effects that should turn on the
      // spot.
      m = Product(o->world, facing);
      if ((f & kEfxDrawFacingAtPosition) != 0) m.SetTranslation(o->position);
    }
  }
  if (TrackOn(def, kEfxTrackViewOffset)) {
    const Vec4 d = ViewDirection(library).Scale(o->viewOffset);
    m.m[12] += d.x;
    m.m[13] += d.y;
    m.m[14] += d.z;
  }
  return m;
}

void DrawModelEffect(EfxLibrary* library, const EfxDef* def, EfxObject* o, const Mat44* view,
                     const Mat44* projection, const EffectStates& s) {
  const int32_t blend = s.blend != 0 ? s.blend : -1;
  const int32_t cull = s.cull != 0 ? s.cull : -1;
  if ((def->drawFlags & kEfxDrawScreenSpace) == 0) {
    DrawModel(o->modelInstance, &o->world, view, projection, nullptr, 0xFFFFFFFFu, &o->colour, &o->colour2, blend,
              cull, nullptr);
    return;
  }
  const float hh = ScreenHalfHeight();
  Mat44 lay;
  MatRotationX(lay, kLayFlat);
  // The 90 degree turn follows the scaling, so the model's z axis becomes screen height and is the
  // one scaled by size.y, while its y axis becomes the squeezed depth.
  Mat44 screen = Product(Scaling(o->size.x / kScreenHalfWidth, kScreenDepthScale, o->size.y / hh), lay);
  screen.m[12] = o->position.x / kScreenHalfWidth;
  screen.m[13] = o->position.y / hh - GravityDrop(def, o);
  screen.m[14] = kScreenDepth;
  // The whole screen placement travels in the projection argument. The object's world matrix is
  // not used here, so scale comes from its size and place from its position.
  DrawModel(o->modelInstance, &library->screenMatrices[0], &library->screenMatrices[0], &screen, nullptr,
            0xFFFFFFFFu, &o->colour, &o->colour2, blend, cull, nullptr);
}

}  // namespace

// Gives exactly the number of vertices EfxBuildGeometry writes, which callers need to size the
// buffer. A plain 1 x 1 quad gives 4, a soft 2 x 2 one 14 + 7 = 21, and a sphere of 8 columns and
// 4 rows 9 x 4 x 2 = 72. Types without a strip give 0.
int32_t EfxGeometryVertexCount(const EfxDef* def) {
  if (def == nullptr) return 0;
  switch (def->type) {
    case 1:
    case 3: {
      const GridShape g = QuadGridShape(def);
      return (g.columns + 2) * g.rows * 2 - 2 + (g.soft ? kSoftEdgeCorners : 0);
    }
    case 2:
    case 9: {
      const GridShape g = CylinderShape(def);
      return (g.columns + 2) * g.rows * 2 - 2;
    }
    case 7:
    case 8: {
      const GridShape g = SphereShape(def);
      return (g.columns + 1) * g.rows * 2;
    }
    default:
      return 0;
  }
}

// The output must have room for EfxGeometryVertexCount vertices of the same definition, as nothing
// is checked while writing.
void EfxBuildGeometry(const EfxDef* def, const EfxObject* o, PolygonVertex* out) {
  switch (def->type) {
    case 1:
    case 3: BuildQuadGrid(def, o, out); break;
    case 2:
    case 9: BuildCylinder(def, o, out); break;
    case 7:
    case 8: BuildSphere(def, o, out); break;
    default: break;
  }
}

// Returns 0, before any state is touched, when an argument is unusable or the list is empty.
// Otherwise it returns 1, even if no effect matched the pass.
int32_t EfxDraw(EfxLibrary* library, int32_t list, const Mat44* view, const Mat44* projection, int32_t pass) {
  if (library == nullptr || list < 0 || list >= kEfxDrawLists || view == nullptr) return 0;
  const EfxLiveLists& lists = GetEfxLiveLists();
  const int32_t head = lists.head[list];
  const int32_t tail = lists.tail[list];
  if (head < 0) return 0;
  GraphicSystem* gs = library->graphics;
  CTexMgr* tex = EfxTextures(library);
  if (gs == nullptr || tex == nullptr) return 0;

  // 1. The camera's caches for this call.
  ProfileMark("libEfxDraw");
  // Must precede the loop: the facing helpers read this copy, and the matrices and direction
  // cached from it hold for one view only.
  library->viewCopy = *view;
  library->billboard = kIdentity;
  // The transpose of a pure rotation is its inverse, so this cancels the view's turn and makes
  // quads face the camera. The translation stays zero, and PolygonWorld adds the position later.
  library->billboard.SetTransposed3(*view);
  library->yawFacing.m[12] = kEfxUnset;
  library->lyingBillboard.m[12] = kEfxUnset;
  library->viewDirection = Vec4::Vec4XYZW(0.0f, 1.0f, 0.0f, kEfxUnset);
  // Read before anything is sent, since effects overwrite it and it has to be restored at the end.
  const int32_t defaultRef = gs->GetRenderStateValue(kStateAlphaTest);

  // 2. The starting states.
  StateSender send(*gs);
  for (const auto& s : kStartStates) send.Send(s[0], s[1]);
  // Paired with the call after the loop, so an early return must not be added between the two.
  SetConstantCacheCheck(0);
  const int32_t flagBefore = gs->polygon_flag;
  int32_t lastFlag = flagBefore;
  bool refChanged = false;

  // 3. The list as it stood when drawing began.
  for (int32_t at = head; at >= 0; at = at == tail ? -1 : library->slots[at].next) {
    EfxSlot& slot = library->slots[at];
    const EfxDef* def = slot.def;
    EfxObject* o = slot.object;
    // An object is drawn only in the call whose pass matches its own; other entries are stepped
    // over and stay in the list.
    if (def == nullptr || o == nullptr || o->updated == 0 || o->drawPass != pass) continue;

    // 4. The effect's states.
    const EffectStates states = StatesOf(def);
    SendEffectStates(send, def, o, states, defaultRef);
    refChanged = refChanged || (o->alphaRef >= 0 && o->alphaRef != defaultRef);
    // Sent past StateSender, and only when the flag drops from set to clear. For effects with
    // flags 1, 1, 0 it goes out once, before the third.
    if (states.polygonFlag != lastFlag && states.polygonFlag == 0) gs->SetRenderState(kStatePolygonFlagOff, 0, 0);
    lastFlag = states.polygonFlag;
    gs->polygon_flag = states.polygonFlag;

    // 5. The geometry.
    switch (def->type) {
      case 4:
        if (o->modelInstance != nullptr) {
          DrawModelEffect(library, def, o, view, projection, states);
          // The order matters: sending without forgetting first would drop values the list
          // believes are still set. Resending at once also restores the alpha test, which the
          // closing table does not contain.
          send.Forget();
          SendEffectStates(send, def, o, states, defaultRef);
        }
        break;
      case 5:
      case 6:
        if (o->trailIndex >= 0 && o->trailIndex < kEfxTrailCount && library->trails[o->trailIndex] != nullptr)
          EfxTrailDraw(library->trails[o->trailIndex], def->textureSlot, library, view, projection, &o->colour,
                       &o->colour2);
        break;
      default: {
        const int32_t count = EfxGeometryVertexCount(def);
        // A count of 0 is a type without a strip, and a negative slot is a texture that is not
        // loaded. The break leaves the switch only, so the next effect is still drawn.
        if (count == 0 || count > kMaxGeometryVertices || def->textureSlot < 0) break;
        // Queuing copies the vertices into the cue's payload (and skips the
        // effect when the payload has no room), so they are built once here.
        static PolygonVertex vertices[kMaxGeometryVertices];
        // The vertex buffer is static and shared between calls, so EfxDraw must not run on two
        // threads at once.
        EfxBuildGeometry(def, o, vertices);
        bool onScreen = false;
        const Mat44 world = PolygonWorld(library, def, o, &onScreen);
        // Screen effects swap both camera matrices together, as their world matrix already holds
        // screen coordinates.
        const Mat44* v = onScreen ? &library->screenMatrices[0] : view;
        const Mat44* p = onScreen ? &library->screenMatrices[1] : projection;
        tex->DrawPolygon3D(def->textureSlot, &world, v, p, vertices, count, kPrimTriangleStrip, &o->colour,
                           &o->colour2, nullptr, states.polygonFlag);
        break;
      }
    }
  }

  // 6. What the list changed goes back.
  SetConstantCacheCheck(1);
  gs->polygon_flag = flagBefore;
  if (lastFlag != 0) gs->SetRenderState(kStatePolygonFlagOff, 0, 0);
  // Sends nothing if the last effect drawn had already gone back to the default reference.
  if (refChanged) send.Send(kStateAlphaTest, 1, defaultRef);
  // Goes through the same sender, so only differences reach the device. If no effect was drawn,
  // that is just depth test, write and compare.
  for (const auto& s : kEndStates) send.Send(s[0], s[1]);
  return 1;
}
