/*
 * Keeps named markers in TargetSightPool alive for as long as callers go on setting them. The
 * refreshed flag links the three stages: TargetSightSet raises it and adds a step of alpha,
 * drawing clears it, and TargetSightUpdate fades any marker that it finds cleared, then raises it
 * again so that the fading marker is still drawn. To hold or gain alpha, a marker must be set
 * after it is drawn and before the next update; set after the update, it merely regains what the
 * fade took at a step of 1. Once nearly transparent, it is queued for removal.
 */
#include "effect/target_sight.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/math/math_constants.h"
#include "effect/effect_pools.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/draw_2d.h"
#include "graphics/texture/tex_mgr.h"
#include "render/tex_mgr_y.h"
#include "shell/atode_revoke.h"
#include "shell/frame_step.h"
#include "shell/global.h"

namespace {

constexpr uint32_t kNameChars = kTargetSightNameBytes - 1;
constexpr float kStartSize = 0.5f;
constexpr float kAlphaStep = 0.1f;
constexpr float kKeep = 0.6f;  // of the old position per set; the rest goes to the new
constexpr float kGroundLift = 0.05f;
constexpr float kGroundTurn = 0.03125f * kPi;  // a tick: one turn every 64 ticks
constexpr float kPopTurn = 0.628319f;          // a tick of the pop-in: one turn over ten
constexpr float kPopGrowth = 0.15f;
constexpr float kPopTicks = 10.0f;
constexpr float kSpinStep = 0.05236f;  // a tick: one turn every 120 ticks
constexpr float kSpinThird = 2.0944f;
constexpr uint32_t kKeptForGlow = 10;
constexpr uint32_t kQuadVertices = 4;

struct KindLook {
  float u0, v0, u1, v1;
  uint8_t r, g, b;
};

// Cells of the system sheet and base colours; kind 7's colour cycles.
constexpr KindLook kLooks[kTargetSightKinds] = {
    {0.2509765625f, 0.7509765625f, 0.4990234375f, 0.9990234375f, 255, 255, 255},
    {0.3134765625f, 0.8759765625f, 0.4365234375f, 0.9990234375f, 255, 89, 89},
    {0.6884765625f, 0.8759765625f, 0.8115234375f, 0.9990234375f, 163, 237, 255},
    {0.3134765625f, 0.8759765625f, 0.4365234375f, 0.9990234375f, 255, 89, 89},
    {0.8134765625f, 0.8759765625f, 0.9365234375f, 0.9990234375f, 255, 150, 0},
    {0.5634765625f, 0.8759765625f, 0.6865234375f, 0.9990234375f, 255, 222, 0},
    {0.4384765625f, 0.8759765625f, 0.5615234375f, 0.9990234375f, 255, 222, 0},
    {0.6884765625f, 0.8759765625f, 0.8115234375f, 0.9990234375f, 255, 255, 255},
    {0.3134765625f, 0.7509765625f, 0.4365234375f, 0.8740234375f, 255, 255, 255},
    {0.3134765625f, 0.7509765625f, 0.4365234375f, 0.8740234375f, 255, 255, 255},
    {0.3134765625f, 0.7509765625f, 0.4365234375f, 0.8740234375f, 255, 255, 255},
    {0.5009765625f, 0.7509765625f, 0.7490234375f, 0.9990234375f, 255, 255, 255},
    {0.7509765625f, 0.7509765625f, 0.9990234375f, 0.9990234375f, 255, 255, 255},
    {0.7509765625f, 0.7509765625f, 0.9990234375f, 0.9990234375f, 255, 31, 31},
};

TargetSight* At(uint32_t i) { return static_cast<TargetSight*>(TargetSightPool.items[i]); }

// Compares no more characters than a record can store, so longer names that agree up to that
// length share one marker.
TargetSight* Find(const char* name) {
  for (uint32_t i = 0; i < TargetSightPool.count; ++i)
    if (std::strncmp(At(i)->name, name, kNameChars) == 0) return At(i);
  return nullptr;
}

// 128 to 255 and back as t goes round the period; half is the turning point.
uint8_t Cycle(int32_t t, int32_t period, int32_t half) {
  // The double remainder keeps the phase within the period for a negative t too. With period 32
  // and half 16, t = 0 gives 255, t = 16 gives 128 and t = 24 gives 191.
  const int32_t a = std::abs(((t % period) + period) % period - half);
  return static_cast<uint8_t>(128 + static_cast<int32_t>(static_cast<float>(a) / static_cast<float>(half) * 127.0f));
}

Mat44 TurnZ(float radians) {
  Mat44 m;
  return MatRotationZ(m, radians);
}

// Replaces the translation outright and keeps the rotation, so the matrix passed in may already
// hold a position.
Mat44 Placed(const Mat44& m, const Vec4& at, float lift) {
  Mat44 out = m;
  out.m[12] = at.x;
  out.m[13] = at.y;
  out.m[14] = at.z + lift;
  return out;
}

// What the second pass needs to repeat a quad; the vertices point into the block allocated for the
// draw.
struct Kept {
  const PolygonVertex* vertices;
  Mat44 world;
};

}  // namespace

int32_t TargetSightNameNumber(const char* name) {
  if (name == nullptr || std::strlen(name) < 3) return 0;
  // The first three characters are skipped unread and the rest is parsed as a decimal number:
  // "abc-12" gives -12, and a name with no digits there gives 0.
  const char* p = name + 3;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  // Clamping after each digit keeps the next multiplication by ten within 64 bits, however long
  // the number is.
  for (; *p >= '0' && *p <= '9'; ++p) value = std::min<int64_t>(value * 10 + (*p - '0'), INT32_MAX);
  return static_cast<int32_t>(negative ? -value : value);
}

int32_t TargetSightSet(const char* name, const Vec4* position, float size, int32_t kind, int32_t mode) {
  if (name == nullptr) return 0;
  TargetSight* sight = Find(name);
  const bool created = sight == nullptr;
  if (created) {
    if (TargetSightPool.count >= kTargetSightCapacity) return 0;
    sight = static_cast<TargetSight*>(TargetSightPool.Add(sizeof(TargetSight), "CTargetSight"));
    if (sight == nullptr) return 0;
    *sight = TargetSight{};
    sight->size = kStartSize;
    // A marker created without a kind stays undrawn until a later call gives it one.
    sight->kind = -1;
  }
  // The mode counts only on creation; setting an existing marker with mode 1 does not restart its
  // pop-in.
  if (created && mode == 1) {
    sight->alpha = 0.0f;
    sight->age = 0.0f;
    sight->appear = 1;
  }
  // A new marker starts on the spot, an existing one glides: from 0 towards a steady 10 it goes to
  // 4, 6.4, then 7.84.
  if (position != nullptr)
    sight->position = created ? *position : sight->position.Scale(kKeep).Add(position->Scale(1.0f - kKeep));
  if (size > 0.0f) sight->size = size;
  if (kind != -1) sight->kind = kind;
  if (sight->name[0] == '\0') {
    std::strncpy(sight->name, name, kNameChars);
    sight->name[kNameChars] = '\0';
  }
  sight->alpha = std::min(sight->alpha + kAlphaStep, 1.0f);
  sight->refreshed = 1;
  return 1;
}

void TargetSightUpdate() {
  const auto step = static_cast<float>(GetFrameStep());
  CGLOBAL* global = GetGlobalObject();
  for (uint32_t i = 0; i < TargetSightPool.count; ++i) {
    TargetSight& s = *At(i);
    s.age += step;
    // Set since the last draw, or not drawn yet: either way it does not fade.
    if (s.refreshed != 0) continue;
    // Drawn and not set since: it fades, and is drawn again while it does.
    s.alpha -= kAlphaStep * step;
    s.refreshed = 1;
    // Removal is queued instead of done here because this loop is still walking the pool. From
    // full alpha a marker gets here after about ten ticks at a step of 1.
    if (s.alpha < kAlphaStep && global != nullptr)
      global->AtodePush(kAtodeTargetSight, reinterpret_cast<uintptr_t>(&s), kAtodeFrame);
  }
}

void TargetSightDraw(int32_t filter) {
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (scene == nullptr || TargetSightPool.count == 0) return;
  TargetSightView view{};
  view.gs = game->kernel;
  view.tex = game->texMgr;
  view.sheet = game->gameTextures[kGameTexSystem01];
  view.view = scene->camera.blocks[1];
  view.projection = scene->camera.blocks[0];
  view.tickClock = game->GameTickClock();
  TargetSightDrawIn(view, filter);
}

void TargetSightDrawIn(const TargetSightView& in, int32_t filter) {
  const uint32_t count = TargetSightPool.count;
  if (count == 0 || in.gs == nullptr || in.tex == nullptr) return;
  const auto t = static_cast<int32_t>(in.tickClock);
  Mat44 billboard;
  billboard.SetIdentity();
  // The transpose of the view's rotation is its inverse, which turns the quads to face the camera.
  billboard.SetTransposed3(in.view);
  const Mat44 ground = TurnZ(static_cast<float>(t & 63) * kGroundTurn);

  auto* block = static_cast<PolygonVertex*>(
      in.gs->AllocCuePayload(count * kQuadVertices * static_cast<uint32_t>(sizeof(PolygonVertex)), 16));
  if (block == nullptr) return;  // no room this frame: the markers wait, still refreshed

  Kept kept[kKeptForGlow];
  uint32_t keptCount = 0;
  for (uint32_t i = 0; i < count; ++i) {
    TargetSight& s = *At(i);
    // A cleared flag means the marker was already drawn since its last set or update, so a second
    // draw call does not show it twice.
    if (!(s.alpha > 0.0f) || s.refreshed == 0 || (filter != -1 && s.kind != filter)) continue;
    // Kinds outside the table have no picture.
    if (s.kind < 0 || s.kind >= kTargetSightKinds) continue;
    const KindLook& look = kLooks[s.kind];

    // A wave over 16 ticks of age, from 8 down to 0 and back. It makes the glow swing between 0.5
    // and 0; kind 3 doubles that and widens its side by up to 0.4.
    const int32_t p = std::abs(static_cast<int32_t>(s.age) % 16 - 8);
    float glow = static_cast<float>(std::min(4 * p, 32)) / 64.0f;
    Mat44 world = s.kind == 0 ? Placed(ground, s.position, kGroundLift) : Placed(billboard, s.position, 0.0f);
    float side = s.size;
    auto alphaByte = static_cast<uint8_t>(std::min(s.alpha * 255.0f, 255.0f));
    switch (s.kind) {
      case 3:
        glow *= 2.0f;
        side += 0.05f * static_cast<float>(p);
        break;
      case 5:
      case 6:
        // The square gives the path of a thrown ball: at the set height when p is 0, and 0.32
        // below it when p is 8.
        world.m[14] -= 0.005f * static_cast<float>(p * p);  // a hop
        break;
      case 12:
      case 13:
        glow = 0.0f;
        break;
      default:
        break;
    }
    if (s.appear == 1) {
      // At age 0 the quad is 2.5 times its size and a full turn away; both shrink evenly to
      // nothing extra at age 10.
      const float left = kPopTicks - s.age;
      side *= 1.0f + kPopGrowth * left;
      // Turned in the quad's own plane; the translation stays.
      Mat44 turned;
      TurnZ(kPopTurn * left).Mul(turned, world);
      world = turned;
      if (s.age >= kPopTicks) s.appear = 0;
    }
    uint8_t r = look.r, g = look.g, b = look.b;
    if (s.kind == 7) {
      // The three periods differ, so the channels drift apart and the colour keeps changing.
      r = Cycle(t, 32, 16);
      g = Cycle(t, 45, 22);
      b = Cycle(t, 51, 25);
    }
    const bool marks = s.kind >= 8 && s.kind <= 10;
    // The matrix is rebuilt from the billboard here, so these kinds lose the turn of the pop-in
    // but keep its scaling.
    if (s.kind >= 7 && s.kind <= 11) {
      // Three degrees a tick. Kinds 9 and 10 are shifted a third of a turn either way, so with
      // kind 8 at the same position they form an evenly spaced ring.
      float angle = static_cast<float>(t % 120) * kSpinStep;
      if (s.kind == 9) angle += kSpinThird;
      if (s.kind == 10) angle -= kSpinThird;
      Mat44 spun;
      TurnZ(angle).Mul(spun, billboard);
      world = Placed(spun, s.position, 0.0f);
    }
    if (marks) {
      // A quarter of the alpha, so 255 becomes 63; the marks get a second layer below.
      alphaByte = static_cast<uint8_t>(alphaByte >> 2);
      glow = 0.0f;
      if (TargetSightNameNumber(s.name) == 1) r = 255, g = 63, b = 63;
    }

    // The slot follows the pool index, so skipped markers leave gaps but two quads never share
    // vertices.
    PolygonVertex* v = block + i * kQuadVertices;
    v[0] = PolygonVertex{look.u0, look.v0, r, g, b, alphaByte, -side, side, 0.0f};
    v[1] = PolygonVertex{look.u1, look.v0, r, g, b, alphaByte, side, side, 0.0f};
    v[2] = PolygonVertex{look.u0, look.v1, r, g, b, alphaByte, -side, -side, 0.0f};
    v[3] = PolygonVertex{look.u1, look.v1, r, g, b, alphaByte, side, -side, 0.0f};
    const Vec4 add = Vec4::Vec4XYZW(glow, glow, glow, 0.0f);
    in.tex->DrawPolygon3D(in.sheet, &world, &in.view, &in.projection, v, kQuadVertices, kPrimTriangleStrip, nullptr,
                          &add, nullptr, 0);
    // Marks past the tenth are still drawn once, but get no second layer.
    if (marks && keptCount < kKeptForGlow) kept[keptCount++] = {v, world};
    // Cleared only for markers really drawn; those the filter left out stay ready for a later call
    // with another filter.
    s.refreshed = 0;
  }

  // The warning marks again, added on top.
  in.gs->SetRenderState(0, 1, 0);
  for (uint32_t k = 0; k < keptCount; ++k)
    in.tex->DrawPolygon3D(in.sheet, &kept[k].world, &in.view, &in.projection, kept[k].vertices, kQuadVertices,
                          kPrimTriangleStrip, nullptr, nullptr, nullptr, 0);
  in.gs->SetRenderState(0, 0, 0);
}

