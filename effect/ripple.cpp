/*
 * Runs the life of ring records in the shared RipplePool. A spawned record stays hidden until
 * RippleUpdate for its group has set its size and alpha and marked it visible; that same pass
 * turns it into a finished one at the end of its life. The draw functions only read the pool and
 * pick records by kind, so a finished ripple vanishes at once although its record stays until
 * RippleFreeDead takes it out. TouchRippleUpdate feeds the pool from gestures, comparing each drag
 * point with the one kept in g_ripples, which also holds the texture slots and the ring triangle.
 */
#include "effect/ripple.h"

#include <algorithm>
#include <cmath>

#include "core/math/math_constants.h"
#include "core/math/matrix.h"
#include "core/table/number.h"
#include "effect/effect_pools.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/draw_2d.h"
#include "input/touch_gesture.h"
#include "render/tex_mgr_y.h"
#include "shell/atode_revoke.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "shell/paths.h"

namespace {

constexpr float kTouchSpin = 0.08727f;  // radians a tick
constexpr float kFinishAge = 29.0f;
constexpr float kFullAge = 30.0f;
constexpr float kMaxSize = 2.5f;
constexpr float kSpriteSide = 25.6f;      // screen units per unit of size
constexpr float kDragMove = 2.0f;         // units a drag moves before it leaves a ripple
constexpr float kNoTouch = -100.0f;
constexpr uint32_t kTouchColour = 0xff7f7fffu;
constexpr uint32_t kTouchGlowColour = 0xffafafffu;
constexpr int32_t kTouchAlphaRef = 3;

enum : int32_t {
  kStateBlend = 0,
  kState1 = 1,
  kStateAlphaTest = 2,
  kStateDepthWrite = 5,
  kStateDepthTest = 7,
  kStateDepthCompare = 9,
};

struct RippleState {
  int32_t waterTexture = -1;  // "system/ripple2.itp"
  int32_t touchTexture = -1;  // "system/ripple1.itp"
  // Well off the panel, so a drag that arrives without a began state counts as moved and leaves a
  // ripple at once.
  float lastX = kNoTouch, lastY = kNoTouch;
  bool triangleBuilt = false;
  PolygonVertex triangle[3]{};
};
RippleState g_ripples;

Ripple* At(uint32_t i) { return static_cast<Ripple*>(RipplePool.items[i]); }

// Every removal goes through here. Queued removals name the record by its address, so they are
// revoked before the pool gives the record up; otherwise one could later hit whatever ripple
// occupies that address.
void Take(Ripple* ripple) {
  AtodeRevoke(static_cast<int32_t>(kAtodeRipple), reinterpret_cast<uintptr_t>(ripple));
  RipplePool.Remove(ripple);
}

CTexMgr* ProgramTextures() {
  CGLOBAL* global = GetGlobalObject();
  return global != nullptr ? &global->tex_mgr : nullptr;
}

// One triangle that holds the unit square of texture space centred on the
// origin: a single polygon shows the whole ring picture.
void BuildTriangle() {
  if (g_ripples.triangleBuilt) return;
  // Texture coordinates are the position plus 0.5 on both axes, so the square from -0.5 to 0.5
  // shows the whole picture. At y = -0.5 the slanted edges pass exactly through the square's
  // corners, so moving a vertex inward would clip the ring.
  g_ripples.triangle[0] = PolygonVertex{-1.0f, 1.0f, 255, 255, 255, 255, -1.5f, 0.5f, 0.0f};
  g_ripples.triangle[1] = PolygonVertex{2.0f, 1.0f, 255, 255, 255, 255, 1.5f, 0.5f, 0.0f};
  g_ripples.triangle[2] = PolygonVertex{0.5f, -0.5f, 255, 255, 255, 255, 0.0f, -1.0f, 0.0f};
  g_ripples.triangleBuilt = true;
}

}  // namespace

void RippleLoadTextures() {
  CTexMgr* tex = ProgramTextures();
  if (tex == nullptr) return;
  g_ripples.waterTexture = tex->LoadFile(GetPathRing().MakeDataPath("system/ripple2.itp"), 0, 0);
  g_ripples.touchTexture = tex->LoadFile(GetPathRing().MakeDataPath("system/ripple1.itp"), 0, 0);
}

void RippleTexRelease() {
  CTexMgr* tex = ProgramTextures();
  if (tex != nullptr) {
    if (g_ripples.waterTexture >= 0) tex->Release(g_ripples.waterTexture, 0);
    if (g_ripples.touchTexture >= 0) tex->Release(g_ripples.touchTexture, 0);
  }
  // With the slots at -1 a second release does nothing and RippleDraw skips its loop.
  g_ripples.waterTexture = g_ripples.touchTexture = -1;
}

void RippleSpawn(const Vec4* position, int32_t kind, int32_t group) {
  if (position == nullptr || RipplePool.count >= kRippleCapacity) return;
  auto* ripple = static_cast<Ripple*>(RipplePool.Add(sizeof(Ripple), "CRipple"));
  if (ripple == nullptr) return;
  *ripple = Ripple{};
  ripple->spin = kTwoPi * RandFloat();
  ripple->secondAngle = kTwoPi * RandFloat();
  ripple->position = *position;
  ripple->kind = kind;
  ripple->group = group;
}

void RippleUpdate(int32_t group) {
  const auto d = static_cast<float>(GetFrameStep());
  for (uint32_t i = 0; i < RipplePool.count; ++i) {
    Ripple& r = *At(i);
    if (r.group != group) continue;
    r.age += d;
    switch (r.kind) {
      case kRippleWater:
        // Holds 0.5 up to age 20, then falls in a line: 0.25 at 25 and 0 at 30.
        r.alpha = r.age < 20.0f ? 0.5f : std::max((10.0f - (r.age - 20.0f)) * 0.05f, 0.0f);
        break;
      case kRippleTap:
      case kRippleDrag:
        // Touch ripples age twice as fast and turn.
        r.age += d;
        r.spin += d * kTouchSpin;
        // Taking off a whole turn leaves the picture unchanged and stops the angle from growing.
        if (r.spin >= kPi) r.spin -= kTwoPi;
        // Full up to age 15, half at 22.5, gone at 30. With age counted twice, that takes 15 ticks
        // at a step of 1.
        r.alpha = r.age < 15.0f ? 1.0f : std::max((15.0f - (r.age - 15.0f)) / 15.0f, 0.0f);
        break;
      default:
        // Records that are already finished but not yet removed also land here, and skip the
        // growth below.
        r.kind = kRippleFinished;
        continue;
    }
    // The power of 0.3 makes the ring spring open and then slow down: at age 3 it is already about
    // 1.25, half of the full 2.5 it nears at age 30.
    r.size = std::pow(std::min(r.age, kFullAge) * 0.03333f, 0.3f) * kMaxSize;
    if (r.age > kFinishAge)
      r.kind = kRippleFinished;
    else
      r.visible = 1;
  }
}

void TouchRippleUpdate(TouchGesture* gesture) {
  if (gesture == nullptr) return;
  if (gesture->tapped != 0) {
    CGame* game = GetGame();
    GameMain* scene = game != nullptr ? game->gameMain : nullptr;
    // The flag swallows a single tap: it is cleared here, so the next tap leaves a ripple again.
    if (scene != nullptr && scene->tapSuppress != 0) {
      // Player control took this tap for itself.
      scene->tapSuppress = 0;
      return;
    }
    Vec4 at{};
    gesture->GetTapPos(&at.x, &at.y);
    RippleSpawn(&at, kRippleTap, kRippleGroupTouch);
    return;
  }
  float x = 0.0f, y = 0.0f;
  switch (gesture->GetDragState()) {
    case kGestureIdle:
      g_ripples.lastX = g_ripples.lastY = kNoTouch;
      break;
    // Only the reference point is set at either end of a drag, so a touch that does not move
    // leaves no drag ripple.
    case kGestureBegan:
    case kGestureEnded:
      gesture->GetTouchPos(&g_ripples.lastX, &g_ripples.lastY);
      break;
    default:
      gesture->GetTouchPos(&x, &y);
      // Each axis is tested by itself, and the reference moves on every tick whether or not a
      // ripple was left. The test therefore measures movement since the last tick: a steady drag
      // of 1.5 units a tick leaves none.
      if (std::fabs(x - g_ripples.lastX) > kDragMove || std::fabs(y - g_ripples.lastY) > kDragMove) {
        const Vec4 at = Vec4::Vec4XY(x, y);
        RippleSpawn(&at, kRippleDrag, kRippleGroupTouch);
      }
      g_ripples.lastX = x;
      g_ripples.lastY = y;
      break;
  }
}

float TouchRippleHalfSide(const Ripple& ripple) {
  // At the full size of 2.5 a tap reaches 32 units from its centre, a drag ripple 8.
  const float h = ripple.size * kSpriteSide * 0.5f;
  return ripple.kind == kRippleDrag ? h * 0.25f : h;
}

void RippleDraw(GraphicSystem& gs, CTexMgr& tex, const Mat44& view, const Mat44& projection) {
  if (RipplePool.count == 0) return;
  BuildTriangle();
  gs.SetRenderState(kState1, 1, 0);
  gs.SetRenderState(kStateBlend, 1, 0);
  gs.SetRenderState(kStateDepthWrite, 0, 0);
  gs.SetRenderState(kStateDepthCompare, 1, 0);
  gs.SetRenderState(kStateDepthTest, 1, 0);
  for (uint32_t i = 0; i < RipplePool.count && g_ripples.waterTexture >= 0; ++i) {
    const Ripple& r = *At(i);
    if (r.visible == 0 || r.kind != kRippleWater) continue;
    Mat44 turn, scale, world;
    MatRotationZ(turn, r.spin);
    MatScaling(scale, r.size, r.size, 1.0f);
    turn.Mul(world, scale);
    // The translation is written last so that neither the turn nor the scale affects it.
    world.SetTranslation(r.position);
    const Vec4 colour = Vec4::Vec4XYZW(1.0f, 1.0f, 1.0f, r.alpha);
    tex.DrawPolygon3D(g_ripples.waterTexture, &world, &view, &projection, g_ripples.triangle, 3, kPrimTriangleList,
                      &colour, nullptr, nullptr, 0);
  }
  // Only these three states are put back; the depth test and its compare mode stay as set above.
  gs.SetRenderState(kState1, 0, 0);
  gs.SetRenderState(kStateBlend, 0, 0);
  gs.SetRenderState(kStateDepthWrite, 1, 0);
}

void TouchRippleDraw(GraphicSystem& gs, CTexMgr_Y& tex) {
  if (RipplePool.count == 0) return;
  gs.SetRenderState(kState1, 1, 0);
  gs.SetRenderState(kStateBlend, 1, 0);
  gs.SetRenderState(kStateAlphaTest, 1, kTouchAlphaRef);
  gs.SetRenderState(kStateDepthWrite, 0, 0);
  gs.SetRenderState(kStateDepthCompare, 0, 0);
  gs.SetRenderState(kStateDepthTest, 0, 0);
  const int32_t slot = g_ripples.touchTexture;
  for (uint32_t i = 0; i < RipplePool.count; ++i) {
    const Ripple& r = *At(i);
    if (r.visible == 0 || (r.kind != kRippleTap && r.kind != kRippleDrag)) continue;
    const float h = TouchRippleHalfSide(r);
    const float x = r.position.x, y = r.position.y;
    tex.DrawSpriteEx(slot, x - h, y - h, x + h, y + h, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, r.alpha, r.spin, kTouchColour,
                     0);
    // The second, lighter layer over the same square is drawn only with a loaded texture.
    if (slot >= 0)
      tex.DrawSpriteEx(slot, x - h, y - h, x + h, y + h, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, r.alpha, r.spin,
                       kTouchGlowColour, 0);
  }
  gs.SetRenderState(kState1, 0, 0);
  gs.SetRenderState(kStateBlend, 0, 0);
  gs.SetRenderState(kStateDepthWrite, 1, 0);
}

void RippleFreeDead() {
  // Going from the end, a removal cannot make the loop skip a record that it has yet to test. The
  // decrement inside the condition also keeps the unsigned index right for an empty pool.
  for (uint32_t i = RipplePool.count; i-- > 0;)
    if (At(i)->kind == kRippleFinished) Take(At(i));
}

void RippleFreeAll() {
  for (uint32_t i = RipplePool.count; i-- > 0;) Take(At(i));
}

void RippleRemove(Ripple* ripple) {
  if (ripple == nullptr) return;
  // The pointer is only compared until it is found in the pool, so one whose record has already
  // left is never read through.
  for (uint32_t i = 0; i < RipplePool.count; ++i)
    if (At(i) == ripple) {
      Take(ripple);
      return;
    }
}
