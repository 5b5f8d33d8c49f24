/*
 * Draws the minimap in one of two forms: a round panel in the corner with a frame and day clock,
 * or the full map with a height gauge. The entry function at the end decides whether the panel
 * shows, moves its fade, picks a layout and calls the drawers from back to front. The drawers
 * share that layout and the camera's look-at point as the map's centre, so a world point lands in
 * the same place for each of them. Fades and the cached clock hour live in the game scene and
 * carry over from one call to the next.
 */
#include "render/minimap_panel.h"

#include <algorithm>
#include <cmath>

#include "actor/arrange_base.h"
#include "actor/char_mgr.h"
#include "core/math/vector.h"
#include "graphics/device/graphic_system.h"
#include "core/table/number.h"
#include "graphics/texture/render_target.h"
#include "render/hud_rect.h"
#include "render/tex_mgr_y.h"
#include "render/text_renderer.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/global.h"
#include "shell/system_data.h"
#include "ui/minimap_icon.h"

namespace {

constexpr int16_t kModeFullMap = 2, kModeRoundSmall = 1, kModeHidden = 4;
constexpr uint32_t kSysMinimapOff = 2;
constexpr uint32_t kStateHudHidden = 0x10;
constexpr float kFadeStep = 0.1f, kFadeCreep = 0.01f, kFadeCreepBelow = 0.05f;
constexpr float kHudShown = 0.9f;
constexpr float kClockFadeStep = 0.2f;
// A full day is 21600 clock units.
constexpr int32_t kClockUnitsPerHour = 900;
constexpr float kClockStartHour = 8.0f;
constexpr float kDialDepth = 0.1f;

// Render states.
constexpr int32_t kStateAlphaTest = 2, kStateFilter = 3, kStateDepthWrite = 5, kStateDepthTest = 7,
                  kStateDepthFunc = 8, kStateDepthCompare = 9;
constexpr int32_t kDepthAlways = 4, kDepthEqual = 3, kDialAlphaRef = 31;

struct Rect {
  float x0, y0, x1, y1;
};

// Where the panel stands: left, top, size, clip edge and map scale.
struct Layout {
  // The map's centre is half the height, not half the width, to the right of x. For the full map
  // that is 104 + 136 = 240, the middle of its 480 units; for the round one 804 + 72 = 876. The
  // clip edge is kept apart because the full map's picture reaches left of x.
  float x, y, w, h, left, scale;
  bool full;
};
constexpr float kRoundSpan = 90.0f, kFullSpan = 135.0f;  // world units across the height
// 144 units for 90 world units gives a scale of 1.6; the full map's 272 for 135 gives about 2.01.
constexpr Layout kRoundLayout{804, 11, 144, 144, 804, 144 / kRoundSpan, false};
constexpr Layout kFullLayout{104, 0, 480, 272, 0, 272 / kFullSpan, true};
// The current map's offset on the minimap, in the game's flag words.
float MapOrigin(const CGame& game, uint32_t flag) {
  // The flag word is read as signed, so an offset stored as 0xFFFFFFF6 is -10 rather than a huge
  // positive number.
  return static_cast<float>(static_cast<int32_t>(game.flags.GetFlag(flag)));
}

constexpr float kDestIcon[4] = {0.1875f, 0.9375f, 0.25f, 1.0f};
constexpr float kDestArrow[4] = {0.125977f, 0.938477f, 0.186523f, 0.999023f};

void SheetRect(CTexMgr_Y& tex, TexSlot slot, Rect at, Rect texels, uint8_t alpha, uint32_t tint, float depth) {
  SpriteVertex pair[2];
  SetHudRect(pair, at.x0, at.y0, at.x1, at.y1, texels.x0, texels.y0, texels.x1, texels.y1, 0xFFFFFF, alpha, depth);
  tex.DrawSpritesTinted(slot, pair, 1, kPrimRectangles, tint);
}

// The hour the day clock shows: two hours ahead of the field's, recomputed
// only when the clock moved.
float ClockHour(GameMain& scene, int32_t clock) {
  // Clock 0 gives a cached hour of 8 and a shown hour of 10; clock 3600 gives 12 and 14.
  // Subtracting 24 once is enough for clocks within one day, where the sum stays below 34.
  if (clock != scene.hourClock) {
    scene.hourClock = clock;
    scene.hourCache = static_cast<float>(clock) / kClockUnitsPerHour + kClockStartHour;
  }
  float h = scene.hourCache + 2.0f;
  if (h >= 24.0f) h -= 24.0f;
  return h;
}

// The progress of the half day: a fan from the plate's centre, clockwise
// from the top middle round the square's outline, as far as t (0..1) has
// come. The top edge's halves take an eighth each, the other edges a quarter.
void DrawHalfDayFan(CTexMgr_Y& tex, TexSlot sheet, float t, float row, uint8_t alpha, uint32_t tint) {
  struct Edge {
    float start, length, x0, y0, x1, y1;
  };
  static constexpr Edge kEdges[5] = {
      {0.0f, 0.125f, 780, 4, 820, 4},   {0.125f, 0.25f, 820, 4, 820, 84}, {0.375f, 0.25f, 820, 84, 740, 84},
      {0.625f, 0.25f, 740, 84, 740, 4}, {0.875f, 0.125f, 740, 4, 780, 4},
  };
  // Index of the edge that t has reached; the edges before it are drawn whole. At t = 0.5 it is 2:
  // the top right half and the right edge are complete, and the bottom edge is half done, which
  // ends the fan at the bottom middle (780, 84).
  const int32_t n = std::clamp(static_cast<int32_t>((t + 0.125f) * 4.0f), 0, 4);
  // Room for the centre, the starting point and one end point for each of the five edges.
  SpriteVertex fan[7];
  const auto at = [&](float x, float y) {
    // Texture and screen move together, one texel per unit, so the picture is uncovered by the fan
    // and not stretched with it.
    return SpriteVertex{208.0f + (x - 740.0f), row + (y - 4.0f), 255, 255, 255, alpha, x, y, DepthField(0.0f), 0};
  };
  fan[0] = at(780, 44);
  fan[1] = at(780, 4);
  for (int32_t j = 0; j <= n; ++j) {
    const Edge& e = kEdges[j];
    const float f = j < n ? 1.0f : std::clamp((t - e.start) / e.length, 0.0f, 1.0f);
    fan[j + 2] = at(e.x0 + (e.x1 - e.x0) * f, e.y0 + (e.y1 - e.y0) * f);
  }
  // The fan holds n + 3 vertices, which make n + 1 triangles.
  tex.DrawSpritesTinted(sheet, fan, n + 1, kPrimTriangleFan, tint);
}

void DrawFrameAndClock(CGame& game, GameMain& scene, float a) {
  CTexMgr_Y& tex = *game.texMgr;
  GraphicSystem& gs = game.global->kernel;
  const TexSlot sheet = game.global->system_textures[kBattleHudSheet];
  const uint32_t tint = scene.hudTint;
  SheetRect(tex, sheet, {804, 0, 969, 176}, {288, 0, 464, 176}, AlphaByte(a), tint, 0.0f);

  // A reference into the scene, so the clock face needs about five draws to appear or vanish when
  // the clock starts or stops.
  float& g = scene.clockFaceFade;
  // The face shows while the field clock runs; the sun or moon while the
  // daylight follows the hour.
  const bool clockRunning = game.flags.words[kClockOnFlag] != 0;
  const bool daylight = game.flags.words[kDaylightOffFlag] == 0;
  g = clockRunning ? std::min(g + kClockFadeStep, 1.0f) : std::max(g - kClockFadeStep, 0.0f);
  const uint8_t faceAlpha = AlphaByte(g * a);
  SheetRect(tex, sheet, {737, 0, 833, 96}, {193, 0, 287, 95}, faceAlpha, tint, 0.0f);

  const float h = ClockHour(scene, static_cast<int32_t>(game.flags.words[kClockFlag]));
  const bool morning = h < 12.0f;
  // The dial writes depth so that the sun or moon drawn next is cut to it.
  gs.SetRenderState(kStateDepthWrite, 1, 0);
  gs.SetRenderState(kStateDepthCompare, 1, 0);
  gs.SetRenderState(kStateDepthTest, 1, 0);
  // The depth function is the one state here whose earlier value is saved and put back; the others
  // are switched off afterwards.
  const int32_t depthFunc = gs.render_states.value1[kStateDepthFunc];
  // The dial must leave its depth whatever was there before, or the equality test for the sun or
  // moon would fail in places.
  gs.SetRenderState(kStateDepthFunc, kDepthAlways, 0);
  // Pixels dropped by the alpha test write no depth, so the dial's transparent corners don't
  // become part of the mask.
  gs.SetRenderState(kStateAlphaTest, 1, kDialAlphaRef);
  // Gives row 432 without daylight, 320 in the morning and 376 after noon.
  const float row = 320.0f + (!daylight ? 112.0f : (morning ? 0.0f : 56.0f));
  SheetRect(tex, sheet, {753, 18, 810, 74}, {161, row, 217, row + 56}, faceAlpha, tint, kDialDepth);
  if (daylight) {
    // Both halves of the day run from 0 to 1, so hours 6 and 18 both give 0.5.
    const float t = morning ? h / 12.0f : (h - 12.0f) / 12.0f;
    // The picture starts 56 units to the right of and above its place and slides in diagonally as
    // the half day passes. At t = 0.5 the shift is 28. It is cut to whole units.
    const auto k = static_cast<float>(static_cast<int32_t>((1.0f - t) * 56.0f));
    const float row2 = morning ? 376.0f : 320.0f;
    // With equality as the test and the dial's own depth, only pixels the dial has written are
    // covered. Both rectangles must keep the same depth value.
    gs.SetRenderState(kStateDepthFunc, kDepthEqual, 0);
    SheetRect(tex, sheet, {754 + k, 18 - k, 810 + k, 74 - k}, {160, row2, 216, row2 + 56}, faceAlpha, tint,
              kDialDepth);
  }
  gs.SetRenderState(kStateAlphaTest, 0, 0);
  gs.SetRenderState(kStateDepthFunc, depthFunc, 0);
  gs.SetRenderState(kStateDepthWrite, 0, 0);
  gs.SetRenderState(kStateDepthCompare, 0, 0);
  gs.SetRenderState(kStateDepthTest, 0, 0);

  // The half-day plate under the progress of the half day.
  const float p = morning ? 208.0f : 128.0f;
  SheetRect(tex, sheet, {740, 4, 820, 84}, {208, p, 288, p + 80}, faceAlpha, tint, 0.0f);
  DrawHalfDayFan(tex, sheet, morning ? h / 12.0f : (h - 12.0f) / 12.0f, morning ? 128.0f : 208.0f, faceAlpha, tint);
}

// The map picture: the minimap target on a disc of 16 slices round the
// panel's centre.
void DrawMapPicture(CGame& game, GameMain& scene, float a) {
  const UserRenderTarget* target = game.miniMapTarget;
  CTexMgr_Y& tex = *game.texMgr;
  if (target == nullptr || target->color_slot < 0) return;
  const TexSlot slot = target->color_slot;
  const auto tw = static_cast<float>(tex.GetWidth(slot)), th = static_cast<float>(tex.GetHeight(slot));
  // Written as negated comparisons so that a size that is not a number is rejected too; the sizes
  // are divisors below.
  if (!(tw > 0.0f) || !(th > 0.0f)) return;
  // The part of the texture the target uses, pulled in by half a texel.
  const float su = static_cast<float>(target->width) / tw * tw / (tw + 0.5f);
  const float sv = static_cast<float>(target->height) / th * th / (th + 0.5f);
  const auto alpha = static_cast<uint8_t>(static_cast<int32_t>(a * 0.75f * 255.0f));
  constexpr float kCentreX = 876, kCentreY = 83, kRadius = 72, kSlice = 0.392699f;
  SpriteVertex fan[18];
  // Vertex 0 is the centre, 1 to 16 lie on the rim, and 17 repeats vertex 1. The remainder makes
  // that repeat exact, so the rounded slice angle can't leave a gap at the top.
  for (int32_t i = 0; i < 18; ++i) {
    float dx = 0.0f, dy = 0.0f;
    if (i > 0) {
      const float angle = static_cast<float>((i - 1) % 16) * kSlice;
      dx = std::sin(angle);
      dy = -std::cos(angle);
    }
    // Maps the disc's -1..1 range onto the used part of the texture, then to texels: the centre
    // vertex reads the middle of that part, and the top vertex its upper edge.
    const float u = (0.5f + 0.5f * dx) * su * tw, v = (0.5f + 0.5f * dy) * sv * th;
    fan[i] = SpriteVertex{u, v, 255, 255, 255, alpha, kCentreX + kRadius * dx, kCentreY + kRadius * dy,
                          DepthField(0.0f), 0};
  }
  tex.DrawSpritesTinted(slot, fan, 16, kPrimTriangleFan, scene.hudTint);
}

// Where a world point lands on the panel, rounded.
void PanelPoint(const Layout& l, const Vec4& p, const Vec4& c, int32_t* ix, int32_t* iy) {
  *ix = RoundToInt(l.x + l.h / 2 + (p.x - c.x) * l.scale);
  *iy = RoundToInt(l.y + l.h / 2 - (p.y - c.y) * l.scale);
}

// Markers far above or below the look-at fade, to a fifth at most.
float HeightFade(const Vec4& p, const Vec4& c) {
  // Full strength up to 3 units of height difference, then a quarter less for each further unit:
  // 0.5 at 5 units, and the floor of 0.2 from 6.2 on.
  return std::clamp(1.0f - (std::fabs(p.z - c.z) - 3.0f) * 0.25f, 0.2f, 1.0f);
}

// The pairs are alternatives, and the first that holds is enough. In a pair the first flag must be
// set, or be -1 for no condition, and the second must be clear. A first entry of 0 ends the list,
// so a character with no pairs does not appear.
bool Appears(const CGame& game, const CCharMgr& character) {
  for (const auto& pair : character.appearFlags) {
    if (pair[0] == 0) return false;
    const bool first = pair[0] == -1 || game.flags.GetFlag(static_cast<uint32_t>(pair[0])) != 0;
    if (first && game.flags.GetFlag(static_cast<uint32_t>(pair[1])) == 0) return true;
  }
  return false;
}

uint32_t MulChannels(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  // Works on one byte at a time, so channels can't carry into each other; 0x80 times 0x80 gives
  // 0x40, and 0xFF leaves the other value as it is.
  for (int shift = 0; shift < 32; shift += 8) out |= (((a >> shift) & 0xFFu) * ((b >> shift) & 0xFFu) / 255u) << shift;
  return out;
}

// A dot for every monster and other character the map shows: red for
// monsters, azure for the rest.
void DrawMonsterDots(CGame& game, GameMain& scene, const Layout& l, float a) {
  const Vec4& c = *scene.camera.GetLookAtPtr();
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CCharMgr* ch = AsCharMgr(GetArrangeObject(i));
    // The kind bits are tested here and below: 0x2 is required, 0x8 excludes, and 0x4 picks the
    // monster colour.
    if (ch == nullptr || (ch->kind & 0x2) == 0 || (ch->kind & 0x8) != 0 || ch->IsSubPart() != 0) continue;
    const CharStatus* status = ch->GetStatus();
    // Less than one hit point counts as dead. The current boss and characters whose flags keep
    // them away get no dot either.
    if (status == nullptr || !(status->hp >= 1.0f) || ch == game.currentBoss || !Appears(game, *ch)) continue;
    const Vec4& p = *ch->GetPos();
    int32_t ix = 0, iy = 0;
    PanelPoint(l, p, c, &ix, &iy);
    if (ix < l.left + 1 || ix > l.left + l.w - 1 || iy < l.y + 1 || iy > l.y + l.h - 1) continue;
    const bool monster = (ch->kind & 0x4) != 0;
    // On the round panel a monster's dot is 2 units wide and another character's 3; on the full
    // map both are 4.
    int32_t x0 = ix - 1, y0 = iy - 1, x1 = ix + (monster ? 1 : 2), y1 = iy + (monster ? 1 : 2);
    if (l.full) x0 = ix - 2, y0 = iy - 2, x1 = ix + 2, y1 = iy + 2;
    const uint32_t colour = MulChannels(monster ? 0xFFFF0000u : 0xFF007FFFu, scene.hudTint);
    game.texMgr->FillRect(x0, y0, x1, y1, colour, 0.0f, HeightFade(p, c) * a, 0.0f);
  }
}

// The destination, the pin set on the world-map screen: its icon where it
// lies within the inner box, else an arrow on the rim pointing at it.
void DrawDestination(CGame& game, GameMain& scene, const Layout& l, float a) {
  if (scene.mapPinIndex == GameMain::kNoMapPin || scene.mapRecord.mapKind != 0) return;
  const Vec4& c = *scene.camera.GetLookAtPtr();
  // The pin is brought into the look-at's coordinates by taking the map offset off once on the
  // full map and twice on the round one. A pin at 100 with an offset of 10 becomes 90 or 80.
  const float shifts = l.full ? 1.0f : 2.0f;
  const float px = scene.mapPinPos[0] - shifts * MapOrigin(game, kMapOffsetXFlag);
  const float py = scene.mapPinPos[1] - shifts * MapOrigin(game, kMapOffsetYFlag);
  const float sx = l.x + l.h / 2 + (px - c.x) * l.scale - 4.0f;
  const float sy = l.y + l.h / 2 - (py - c.y) * l.scale - 4.0f;
  // The centre is rounded first and the 4 units taken off afterwards, so the icon snaps to whole
  // units around its middle.
  const auto ix = static_cast<float>(RoundToInt(sx + 4.0f) - 4), iy = static_cast<float>(RoundToInt(sy + 4.0f) - 4);
  // The box leaves 16 units on each side for half of a 32-unit icon: 56 by 56 on the round panel,
  // 224 by 120 on the full map.
  const float hx = (l.w - 32) / 2, hy = (l.h - 32) / 2;
  const float fx = sx - (l.left + 3 + hx), fy = sy - (l.y + 10 + hy);
  // A box test suits the full map, a circle of radius 56 the round one.
  const bool inside = l.full ? std::fabs(fx) < hx && std::fabs(fy) < hy : fx * fx + fy * fy < hx * hx;
  CTexMgr_Y& tex = *game.texMgr;
  const TexSlot sheet = game.global->system_textures[kBattleHudSheet];
  if (inside) {
    tex.DrawSpriteEx(sheet, ix - 12, iy - 12, ix + 20, iy + 20, kDestIcon[0], kDestIcon[1], kDestIcon[2],
                     kDestIcon[3], 0.0f, a, 0.0f, scene.hudTint, 0);
    return;
  }
  const float cx = l.left + l.w / 2, cy = l.y + l.h / 2;
  float ux = ix - cx, uy = iy - cy;
  const float length = std::sqrt(ux * ux + uy * uy);
  // A pin exactly at the centre has no direction; the guard avoids a division by zero.
  if (length > 0.0f) ux /= length, uy /= length;
  const float angle = -CalcAngle2D(cy - iy, cx + 4 - ix);
  float ox = ux * hx, oy = uy * hx;
  if (l.full) {
    // The full map is wide: the arrow runs round an ellipse of the box.
    float vx = 9 * ux, vy = 16 * uy;
    // Scaling the direction by 9 and 16 before normalising makes up for the different half axes,
    // so the arrow stays close to the true bearing. A diagonal direction gives about (0.49, 0.87),
    // which lands at (110, 105) from the centre.
    const float n = std::sqrt(vx * vx + vy * vy);
    if (n > 0.0f) vx /= n, vy /= n;
    ox = vx * hx;
    oy = vy * hy;
  }
  tex.DrawSpriteEx(sheet, cx + ox - 16, cy + oy - 16, cx + ox + 16, cy + oy + 16, kDestArrow[0], kDestArrow[1],
                   kDestArrow[2], kDestArrow[3], 0.0f, a, angle, scene.hudTint, 0);
}

// The map markers of the current area. A marker's own world position is
// where it stands on every kind of map, so it needs no conversion; its key
// ties it to its map (0, 0 to every map).
void DrawMapMarkers(CGame& game, GameMain& scene, const Layout& l, float a) {
  const TexSlot sheet = game.global->system_textures[kMapIconSheet];
  if (sheet < 0) return;
  CTexMgr_Y& tex = *game.texMgr;
  const auto tw = static_cast<float>(tex.GetWidth(sheet)), th = static_cast<float>(tex.GetHeight(sheet));
  if (!(tw > 0.0f) || !(th > 0.0f)) return;
  const float q = l.full ? 16.0f : 8.0f;
  const float ox = MapOrigin(game, kMapOffsetXFlag), oy = MapOrigin(game, kMapOffsetYFlag);
  Vec4 c = *scene.camera.GetLookAtPtr();
  // Only the look-at is shifted for the round panel. On the full map each marker gets the same
  // offset further down, and the two cancel out.
  c.x += ox;
  c.y += oy;
  const auto areaA = static_cast<uint32_t>(scene.mapRecord.areaPair[0]);
  const auto areaB = static_cast<uint32_t>(scene.mapRecord.areaPair[1]);
  // Held for the whole walk over the marker list. Rejected markers must be skipped with continue,
  // since leaving the function inside the loop would keep the lock.
  scene.markerLock.ReadLock();
  for (const MapMarker& m : scene.mapMarkers) {
    int32_t k = m.kind;
    // Kinds above 42 are keys into a table whose value is the real icon; without an entry the
    // result is 0, which draws nothing. Icons 1 to 41 are accepted after that.
    if (k > 42) {
      const Map3DConRecord* entry = scene.FindMap3DCon(k);
      k = entry != nullptr ? entry->value : 0;
    }
    if (k <= 0 || k >= 42) continue;
    const bool here = (m.mapKey[0] == areaA && m.mapKey[1] == areaB) || (m.mapKey[0] == 0 && m.mapKey[1] == 0);
    if (!here) continue;
    Vec4 p{m.value1, m.value2, 0.0f, 1.0f};
    if (l.full) p.x += ox, p.y += oy;
    const float dx = c.x - p.x, dy = c.y - p.y;
    const float reach = l.full ? 130.0f : 50.0f;
    if (!(std::fabs(dx) < reach && std::fabs(dy) < reach)) continue;
    // The round panel also limits markers to a circle of about 48 world units, the square root of
    // 2300.
    if (!l.full && !(dx * dx + dy * dy < 2300.0f)) continue;
    int32_t ix = 0, iy = 0;
    PanelPoint(l, p, c, &ix, &iy);
    if (ix < l.left + q / 4 || ix > l.left + l.w - q / 4 || iy < l.y + q / 4 || iy > l.y + l.h - q / 4) continue;
    // Icons count from 1 and begin on the sheet's second row: icon 1 is column 0, row 1, and icon
    // 10 is column 1, row 2.
    const auto column = static_cast<float>((k - 1) % 8), row = static_cast<float>((k + 7) / 8);
    const float x = static_cast<float>(ix), y = static_cast<float>(iy);
    // Each edge is drawn in by half a texel so that filtering doesn't pick up the neighbouring
    // icons.
    tex.DrawSpriteSnapped(sheet, x - q, y - q, x + q, y + q, column / 8 + 0.5f / tw, row / 8 + 0.5f / th,
                          (column + 1) / 8 - 0.5f / tw, (row + 1) / 8 - 0.5f / th, 0.0f, a, 0.0f, 0x00FFFFFF);
  }
  scene.markerLock.ReadUnlock();
}

// The party: a green square for each member, the controlled character an
// arrow turned the way it faces.
void DrawPartyMembers(CGame& game, GameMain& scene, const Layout& l, float a) {
  const Vec4& c = *scene.camera.GetLookAtPtr();
  for (int32_t slot = 0; slot < kActivePartySlots; ++slot) {
    const int32_t member = scene.ActiveParty[slot];
    // Empty slots are negative. The upper bound protects the character table that the number
    // indexes next.
    if (member < 0 || member >= kPcCount) continue;
    CCharMgr* ch = game.partyChars.entries[member].character;
    if (ch == nullptr) continue;
    const CharStatus* status = ch->GetStatus();
    if (status == nullptr || !(status->hp >= 1.0f)) continue;
    // The hidden mark exists only for the first members of the table, so the index is checked
    // before it is read.
    if (ch->kind == 1 && member < kPartyMemberCount && scene.members[member].hidden != 0) continue;
    const Vec4& p = *ch->GetPos();
    const float f = HeightFade(p, c);
    int32_t ix = 0, iy = 0;
    PanelPoint(l, p, c, &ix, &iy);
    if (ch == game.ControlledCharacter) {
      if (ix < l.left + 2 || ix > l.left + l.w - 4 || iy < l.y + 2 || iy > l.y + l.h - 4) continue;
      // The arrow's tip is drawn pointing up and turned half a circle further than the yaw, so yaw
      // 0 points down the panel, toward negative y in the world.
      const float angle = ch->motion.yaw + 3.14159265f;
      const float cs = std::cos(angle), sn = std::sin(angle);
      static constexpr float kArrow[3][2] = {{0, -4}, {4, 4}, {-4, 4}};
      ColorVertex tri[3];
      for (int32_t i = 0; i < 3; ++i) {
        const float x = kArrow[i][0], y = kArrow[i][1];
        tri[i] = ColorVertex{0, 255, 0, static_cast<uint8_t>(static_cast<int32_t>(f * 255.0f)),
                             static_cast<float>(ix) + x * cs - y * sn, static_cast<float>(iy) + x * sn + y * cs,
                             DepthField(0.0f), 0};
      }
      game.texMgr->DrawColorSpritesTinted(tri, 1, kPrimTriangleList, scene.hudTint);
      continue;
    }
    if (ix < l.left + 1 || ix > l.left + l.w - 1 || iy < l.y + 1 || iy > l.y + l.h - 1) continue;
    game.texMgr->FillRect(ix - 2, iy - 2, ix + 2, iy + 2, MulChannels(0xFF00DF00u, scene.hudTint), 0.0f, f * a,
                          0.0f);
  }
}

void DrawHeightGauge(CGame& game, GameMain& scene, float a) {
  CTexMgr_Y& tex = *game.texMgr;
  tex.FillRect(463, 32, 465, 240, 0, 0.0f, a * 0.5f, 0.0f);
  const MapRecord& map = scene.mapRecord;
  // A map without a height range has nowhere to put the marker.
  const TexSlot frame = game.gameTextures[kWindowFrameSheet];
  if (map.heightMax > map.heightMin && frame >= 0) {
    const float z = scene.camera.GetLookAtPtr()->z;
    const float span = static_cast<float>(map.heightMax) - static_cast<float>(map.heightMin);
    // The marker travels 204 units, the bar's 208 less its own height of 4. The highest point puts
    // it at 32, the middle at 134 and the lowest at 236, flush with the bar's foot. The result is
    // cut to whole units.
    const auto y = static_cast<float>(
        static_cast<int32_t>((1.0f - (z - static_cast<float>(map.heightMin)) / span) * 204.0f + 32.0f));
    const auto w = static_cast<float>(tex.GetWidth(frame)), hgt = static_cast<float>(tex.GetHeight(frame));
    tex.DrawSprite(frame, 458, y, 474, y + 4, 96.0f / w, 0.0f, 128.0f / w, 8.0f / hgt, 0.0f, a, 0.0f, 0x00FFFFFF);
  }
  TextRenderer* text = game.text;
  struct Label {
    const char* text;
    float y;
  };
  for (const Label& label : {Label{"High", 16}, Label{"Low", 248}}) {
    int32_t width = 0, height = 0;
    MeasureText(text, label.text, 0.75f, &width, &height, 1.0f);
    // Centres the label on the bar: a text 25 units wide starts at 451. The shift also handles
    // texts wider than 15, where the difference is negative.
    const auto x = static_cast<float>(456 + ((15 - width) >> 1));
    DrawShadowText(text, x, label.y, label.text, 0xFFFFFF, 0.0f, 1.0f, 0.75f, 1.0f, 0.0f);
  }
}

}  // namespace

// Returns 1 when the panel was drawn and 0 when it was not. The fade moves by one step per call,
// so its speed follows how often this is called.
int32_t DrawMinimapPanel(CGame& game) {
  GameMain* scene = game.gameMain;
  if (scene == nullptr || game.texMgr == nullptr || game.global == nullptr) return 0;
  GraphicSystem& gs = game.global->kernel;
  gs.SetRenderState(kStateDepthWrite, 0, 0);
  gs.SetRenderState(kStateDepthCompare, 0, 0);
  gs.SetRenderState(kStateDepthTest, 0, 0);

  const int16_t mode = game.minimapMode;
  // The minimap setting hides only the small round mode; the other conditions hide the full map as
  // well.
  const bool hidden = scene->mapRecord.models[2] == nullptr || scene->timerMode != 0 ||
                      game.currentBoss != nullptr ||
                      (mode == kModeRoundSmall && GetSystemData().UByte(kSysMinimapOff) != 0) ||
                      mode == kModeHidden;
  float& fade = scene->minimapFade;
  if (hidden) {
    // The fade keeps falling while nothing is drawn, so after a short interruption the panel
    // returns partly visible and after a longer one it starts from zero.
    fade = std::max(fade - kFadeStep, 0.0f);
    return 0;
  }
  // Returns before the fade is touched, so the round panel's fade is unchanged when the full map
  // is closed.
  if (mode == kModeFullMap && (game.EventStateBits & kStateHudHidden) != 0) return 0;
  if (scene->hudAlpha > kHudShown)
    fade = std::min(fade + (fade < kFadeCreepBelow ? kFadeCreep : kFadeStep), 1.0f);
  else
    fade = std::max(fade - kFadeStep, 0.0f);
  // The full map ignores the panel fade and appears at the HUD's strength at once.
  const float a = mode == kModeFullMap ? scene->hudAlpha : fade * scene->hudAlpha;
  gs.SetRenderState(kStateFilter, 1, 0);

  const Layout& layout = mode == kModeFullMap ? kFullLayout : kRoundLayout;
  if (mode != kModeFullMap) {
    DrawMapPicture(game, *scene, a);
  } else {
    MinimapIconProject();
    MinimapIconDraw(1);
  }
  // Depth testing is off, so the order decides what lies on top: party arrows and squares cover
  // the destination, dots and markers. The round frame comes last and covers the edge of the map
  // picture.
  DrawMapMarkers(game, *scene, layout, a);
  DrawMonsterDots(game, *scene, layout, a);
  DrawDestination(game, *scene, layout, a);
  DrawPartyMembers(game, *scene, layout, a);
  if (mode == kModeFullMap)
    DrawHeightGauge(game, *scene, a);
  else
    DrawFrameAndClock(game, *scene, a);
  return 1;
}
