/*
 * Sends orbs from a point in the world to the SP or EX gauge on the HUD and adds their value there
 * on arrival, with sparkles along the way. Orbs and sparkles are records of one pool, told apart
 * by kind. A spawn credits the gauge directly when too many are about, judged by the pool's count
 * and by flightCount, which each update recounts. A record that is done is only marked
 * kOrbFinished; it keeps its place until OrbSpriteFreeDead or OrbSpriteRemove takes it out.
 */
#include "effect/orb_sprite.h"

#include <algorithm>
#include <cmath>

#include "combat/gauge_gain.h"
#include "core/math/math_constants.h"
#include "core/table/number.h"
#include "effect/effect_pools.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/device/graphic_system.h"
#include "platform/crt.h"
#include "render/sprite_math.h"
#include "render/tex_mgr_y.h"
#include "shell/atode_revoke.h"
#include "shell/frame_step.h"

namespace {

// Sparkles are only added below this many records.
constexpr uint32_t kSparkleRoom = 127;
// From these on, gains are credited at once (always, or by chance).
constexpr int32_t kFlightAlways = 128, kFlightChance = 64;
constexpr uint32_t kRecordsAlways = 120, kRecordsChance = 56;
constexpr float kGrowTicks = 5.0f;
constexpr float kSteerTicks = 150.0f;
constexpr float kMaxSpeed = 30.0f;
constexpr float kArrival = 5.0f;
constexpr float kTrailTicks = 3.0f;
constexpr uint32_t kSpColour = 0xff3f7fffu;
constexpr uint32_t kExColour = 0xffafaf2fu;

int32_t flightCount = 0;

OrbSprite* At(uint32_t i) { return static_cast<OrbSprite*>(OrbSpritePool.items[i]); }

GameMain* Scene() {
  CGame* game = GetGame();
  return game != nullptr ? game->gameMain : nullptr;
}

void Credit(int32_t kind) {
  if (kind == kOrbEX)
    AddEXGauge(Scene(), kOrbEXValue, nullptr, nullptr, 0, 0);
  else
    AddSP(Scene(), kOrbSPValue, nullptr, nullptr, 0, 0);
}

OrbSprite* NewRecord() {
  if (OrbSpritePool.items == nullptr) return nullptr;
  auto* o = static_cast<OrbSprite*>(OrbSpritePool.Add(sizeof(OrbSprite), "CPSprite"));
  if (o != nullptr) *o = OrbSprite{};
  return o;
}

void AddSparkle(int32_t kind, float x, float y, float vx, float vy, float size, float alpha, float rotation) {
  if (OrbSpritePool.count >= kSparkleRoom) return;
  OrbSprite* s = NewRecord();
  if (s == nullptr) return;
  *s = OrbSprite{x, y, vx, vy, kind, size, alpha, rotation, 0.0f, 0.0f};
}

// The point on the gauge's arc that an orb of the kind flies to.
void Target(int32_t kind, float* tx, float* ty) {
  GameMain* scene = Scene();
  float ox = 441.0f, oy = 243.0f, r = 34.0f, a = 0.0f;
  if (kind == kOrbEX) {
    const uint32_t ex = scene != nullptr && scene->game != nullptr ? scene->game->flags.GetFlag(435) : 0;
    ox = 442.0f;
    oy = 237.0f;
    r = 27.0f;
    // The EX angle is negative, so the point lies on the other side of its centre from the SP one:
    // 50000 gives -1.658 and the pixel (468, 235).
    a = -(static_cast<float>(ex) * 0.00001f * 2.792523f + 0.2618f);
  } else {
    const int32_t sp = scene != nullptr ? scene->spGauge : 0;
    a = 0.99484f + static_cast<float>(sp) * 0.0001f * 2.129303f;
  }
  // (0, r) turned by a; each component cut to a whole pixel.
  *tx = ox + std::trunc(-r * std::sin(a));
  *ty = oy + std::trunc(r * std::cos(a));
}

void SteerOrb(OrbSprite& o, float d) {
  // Asked anew at each step, since the point moves as the gauge fills.
  float tx = 0.0f, ty = 0.0f;
  Target(o.kind, &tx, &ty);
  const float dx = tx - (o.x + o.vx * d), dy = ty - (o.y + o.vy * d);
  float dist = std::sqrt(dx * dx + dy * dy);
  // At 0.1 or less the divisions below would be by almost nothing; the orb then skips steering and
  // passes the arrival test anyway.
  if (dist > 0.1f) {
    const float k = o.age / kSteerTicks;
    float wantX = dx * kMaxSpeed / dist, wantY = dy * kMaxSpeed / dist;
    // Below 30 pixels the wanted step is longer than the way left, so dist becomes 0 and the
    // arrival test below passes in this same call.
    if (std::fabs(wantX) > std::fabs(dx) || std::fabs(wantY) > std::fabs(dy) || k > 1.0f) {
      // Close enough, or flying long enough: straight onto the gauge.
      wantX = dx;
      wantY = dy;
      dist = 0.0f;
    }
    o.vx = StepTowards(o.vx, 1.0f - k, wantX);
    o.vy = StepTowards(o.vy, 1.0f - k, wantY);
    const float speed = std::sqrt(o.vx * o.vx + o.vy * o.vy);
    if (speed > kMaxSpeed) {
      o.vx *= kMaxSpeed / speed;
      o.vy *= kMaxSpeed / speed;
    }
  }
  if (dist >= kArrival) return;
  Credit(o.kind);
  const int32_t sparkle = o.kind == kOrbEX ? kOrbEXSparkle : kOrbSPSparkle;
  // Marked after the sparkle kind is chosen from it; later updates skip a finished orb, so it pays
  // only once.
  o.kind = kOrbFinished;
  for (int32_t i = 0; i < 3; ++i) {
    const float vx = 6.0f * RandFloat() - 3.0f;
    const float vy = 6.0f * RandFloat() - 3.0f;
    AddSparkle(sparkle, tx, ty, vx, vy, o.size * 0.5f, o.alpha, o.rotation);
  }
}

void UpdateOrb(OrbSprite& o, float d) {
  ++flightCount;
  const int32_t sparkle = o.kind == kOrbEX ? kOrbEXSparkle : kOrbSPSparkle;
  o.rotation += 0.3f * d;
  if (o.rotation > kPi) o.rotation -= kTwoPi;
  // For its first ticks the orb only grows and slows down, unsteered. At a step of 1, ages 1 to 4
  // raise the alpha to 0.8 and age 5 sets it to 1.
  if (o.age < kGrowTicks) {
    o.size += d * ((o.kind == kOrbEX ? 1.25f : 2.5f) + 0.5f * RandFloat());
    o.alpha += 0.2f * d;
    o.vx = StepScale(o.vx, 0.85f);
    o.vy = StepScale(o.vy, 0.85f);
  } else {
    o.alpha = 1.0f;
    SteerOrb(o, d);
    if (o.kind == kOrbFinished) return;
  }
  // The cut to a whole number starts the trail at age 4; trailTimer is still 0 then, so the first
  // sparkle comes at once.
  if (static_cast<int32_t>(o.age) <= 3) return;
  o.trailTimer -= d;
  if (o.trailTimer > 0.0f) return;
  o.trailTimer = kTrailTicks;
  AddSparkle(sparkle, o.x, o.y, o.vx * 0.1f, o.vy * 0.1f, o.size, o.alpha, o.rotation);
}

}  // namespace

void OrbSpriteSpawn(GraphicSystem* graphics, const Vec4* position, float angle, const Mat44* view,
                    const Mat44* projection, int32_t kind) {
  if (position == nullptr) return;
  const uint32_t c = OrbSpritePool.count;
  if (kind == kOrbSP || kind == kOrbEX) {
    // With 20 orbs in flight this is 126 and chance decides; with 21 it is 132 and the value is
    // credited at once.
    const int32_t m = (flightCount + 1) * 6;
    if (m >= kFlightAlways || c >= kRecordsAlways) {
      Credit(kind);
      return;
    }
    if (m >= kFlightChance || c >= kRecordsChance) {
      // With 10 in flight m is 66, so p is 62 / 64 * 800 = 775 and about 77 in 100 orbs still fly.
      // The clamp keeps p at 800 when only the record count is high.
      const float p = std::clamp(static_cast<float>(kFlightAlways - m) / 64.0f, 0.0f, 1.0f) * 800.0f;
      if (static_cast<float>(crt::rand() % 1000) >= p) {
        Credit(kind);
        return;
      }
    }
  } else if (c > 127) {
    return;
  }
  const float width = graphics != nullptr ? static_cast<float>(graphics->screen_width) : 480.0f;
  const float height = graphics != nullptr ? static_cast<float>(graphics->screen_height) : 270.0f;
  const float rect[4] = {0.0f, 0.0f, width, height};
  const float pos[3] = {position->x, position->y, position->z};
  float screen[4] = {};
  ProjectToScreen(screen, pos, rect, projection, view, nullptr, 1);
  if (!std::isfinite(screen[0]) || !std::isfinite(screen[1])) {
    // No render size to project into: the orb starts mid-screen.
    screen[0] = 240.0f;
    screen[1] = 135.0f;
  }
  OrbSprite* o = NewRecord();
  if (o == nullptr) {
    // No record: the value still reaches its gauge.
    if (kind == kOrbSP || kind == kOrbEX) Credit(kind);
    return;
  }
  const float speed = 10.0f + 15.0f * RandFloat();
  const float r1 = RandFloat();
  // Each axis draws its own random turn about the angle, so the two need not agree on one
  // direction. The sine is negated because screen y grows downwards.
  o->vx = std::cos(angle - 0.7f + 1.4f * r1) * speed;
  const float r2 = RandFloat();
  o->vy = -std::sin(angle - 0.7f + 1.4f * r2) * speed;
  if (o->vx >= 0.0f) o->vx *= 0.85f;
  if (o->vy >= 0.0f) o->vy *= 0.75f;
  o->x = screen[0] - 0.5f * o->vx;
  o->y = screen[1] - 0.5f * o->vy;
  o->kind = kind;
  o->rotation = kTwoPi * RandFloat();
}

void OrbSpriteUpdate(CGame*) {
  const auto d = static_cast<float>(GetFrameStep());
  // UpdateOrb counts the orbs again; those spawned after this pass enter the count at the next.
  flightCount = 0;
  // Records added during the pass wait for the next one.
  const uint32_t present = OrbSpritePool.count;
  for (uint32_t i = 0; i < present; ++i) {
    OrbSprite& o = *At(i);
    if (o.kind == kOrbFinished) continue;
    o.age += d;
    o.x += o.vx * d;
    o.y += o.vy * d;
    switch (o.kind) {
      case kOrbSP:
      case kOrbEX: UpdateOrb(o, d); break;
      case kOrbSPSparkle:
      case kOrbEXSparkle:
        // At a step of 1 a sparkle of alpha 1 lasts ten ticks, or less if its size drops below 0.5
        // first.
        o.size = StepScale(o.size, 0.9f);
        o.vx = StepScale(o.vx, 0.9f);
        o.vy = StepScale(o.vy, 0.9f);
        o.alpha -= 0.1f * d;
        if (o.alpha < 0.001f || o.size < 0.5f) o.kind = kOrbFinished;
        break;
      default: o.kind = kOrbFinished; break;
    }
  }
}

void OrbSpriteDraw(GraphicSystem& graphics, CTexMgr_Y& tex, int32_t texture) {
  // Every live record is drawn twice, all with the first blend setting and then all with the
  // second.
  for (int32_t blend = 0; blend < 2; ++blend) {
    graphics.SetRenderState(0, blend, 0);
    for (uint32_t i = 0; i < OrbSpritePool.count; ++i) {
      const OrbSprite& o = *At(i);
      if (o.kind == kOrbFinished) continue;
      const auto x0 = static_cast<int32_t>(o.x - o.size), y0 = static_cast<int32_t>(o.y - o.size);
      auto x1 = static_cast<int32_t>(o.x + o.size), y1 = static_cast<int32_t>(o.y + o.size);
      if (x1 <= x0) x1 = x0 + 1;
      if (y1 <= y0) y1 = y0 + 1;
      const uint32_t colour = o.kind == kOrbEX || o.kind == kOrbEXSparkle ? kExColour : kSpColour;
      tex.DrawSpriteExI(texture, x0, y0, x1, y1, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, o.alpha, o.rotation, colour, 0);
    }
  }
  graphics.SetRenderState(0, 0, 0);
}

// Only marks the records. Orbs still in flight do not pay into their gauge.
void OrbSpriteResetAll() {
  for (uint32_t i = 0; i < OrbSpritePool.count; ++i) At(i)->kind = kOrbFinished;
}

void OrbSpriteFreeDead() {
  // Backwards, so a removal leaves the indexes still to visit alone.
  for (uint32_t i = OrbSpritePool.count; i-- > 0;) {
    OrbSprite* o = At(i);
    if (o->kind != kOrbFinished) continue;
    AtodeRevoke(static_cast<int32_t>(kAtodeOrbSprite), reinterpret_cast<uintptr_t>(o));
    OrbSpritePool.Remove(o);
  }
}

void OrbSpriteRemove(OrbSprite* orb) {
  // The pool frees only a record it holds.
  if (OrbSpritePool.Remove(orb)) AtodeRevoke(static_cast<int32_t>(kAtodeOrbSprite), reinterpret_cast<uintptr_t>(orb));
}

