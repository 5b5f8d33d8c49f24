// The in-game HUD's three layers.
#include "render/hud_draw.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "actor/char_mgr.h"
#include "field/field_objects.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/graphics_host.h"
#include "render/hud_icons.h"
#include "render/hud_quads.h"
#include "render/minimap_panel.h"
#include "render/overhead_gauge.h"
#include "render/tex_mgr_y.h"
#include "render/text_renderer.h"
#include "render/vertex2d.h"
#include "core/table/number.h"
#include "core/table/text_db.h"
#include "field/icon_grid.h"
#include "platform/os.h"
#include "game/records/records.h"
#include "shell/system_data.h"
#include "ui/hud_frame.h"
#include "shell/display.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/global.h"
#include "ui/enemy_gauge.h"

namespace {

constexpr int32_t kRsBlend = 0, kRsAlphaTest = 2, kRsFilter = 3, kRsDepthWrite = 5, kRsCull = 6, kRsDepthTest = 7,
                  kRsDepthCompare = 9;
constexpr uint32_t kStateHudHidden = 0x10;
constexpr uint32_t kFlagTimeAttack = 446;
// The timed battle's values, which "TimeAtkStart" sets and the tick counts:
// its time in ticks, its number (1 to 20), the boss rush's word and total.
constexpr uint32_t kFlagBattleTime = 447;
constexpr uint32_t kFlagBattleNumber = 448;
constexpr uint32_t kFlagBossRush = 544;
constexpr uint32_t kFlagBossRushTime = 545;
constexpr uint32_t kFlagMemoryBattle = 521;
constexpr uint32_t kFlagMemoryBattle2 = 522;

// Either memory battle flag hides these parts of the HUD, but the time attack flag shows them
// again whatever the other two say.
bool HudShown(const CGame& game) {
  return (game.flags.GetFlag(kFlagMemoryBattle) == 0 && game.flags.GetFlag(kFlagMemoryBattle2) == 0) ||
         game.flags.GetFlag(kFlagTimeAttack) != 0;
}

// Short-lived helper that DrawHud builds once per frame. It owns nothing: the vertices it draws
// are copies in the graphics system's memory, so callers may pass lists that live on their own
// stack.
struct Painter {
  GraphicSystem& gs;
  CTexMgr_Y& tex;
  uint32_t tint;

  // The lists hold the last tick's vertices and are drawn again each frame:
  // each is tinted in a copy from the frame's cue memory.
  template <class Vertex>
  Vertex* Copy(const Vertex* list, int32_t count) {
    // An empty list and a failed allocation both give null, which the drawing methods below take
    // as nothing to draw.
    if (count <= 0) return nullptr;
    auto* copy = static_cast<Vertex*>(gs.AllocCuePayload(static_cast<uint32_t>(count) * sizeof(Vertex), 16));
    if (copy != nullptr) std::memcpy(copy, list, static_cast<size_t>(count) * sizeof(Vertex));
    return copy;
  }
  void Rects(int32_t slot, const SpriteVertex* list, int32_t count) {
    // The count is in vertices, while the draw call wants rectangles of two corners each.
    if (SpriteVertex* v = Copy(list, count)) tex.DrawSpritesTinted(slot, v, count / 2, kPrimRectangles, tint);
  }
  void ColourRects(const ColorVertex* list, int32_t count) {
    if (ColorVertex* v = Copy(list, count)) tex.DrawColorSpritesTinted(v, count / 2, kPrimRectangles, tint);
  }
  // The SP fans: each strip a fan of its own, drawn from both sides.
  void Fans(int32_t slot, const SpriteVertex* list, const int32_t (&counts)[2], int32_t total) {
    if (total <= 0) return;
    gs.SetRenderState(kRsCull, 1, 0);
    int32_t first = 0;
    for (const int32_t n : counts) {
      // A fan of n vertices holds n - 2 triangles, so fewer than three draw nothing. The start
      // still moves on: with counts 2 and 10 the second fan begins at vertex 2 and has 8
      // triangles.
      if (n >= 3)
        if (SpriteVertex* v = Copy(list + first, n)) tex.DrawSpritesTinted(slot, v, n - 2, kPrimTriangleFan, tint);
      first += n;
    }
    gs.SetRenderState(kRsCull, 0, 0);
  }
  // Additive drawing without the alpha test, the test put back afterwards.
  template <class Fn>
  void Glow(Fn&& draw) {
    // Both values of the alpha test are saved, since the switch and its reference are set
    // together. Blending is not saved: it is 0 after this call whatever it was before.
    const int32_t on = gs.render_states.value1[kRsAlphaTest], ref = gs.render_states.value2[kRsAlphaTest];
    gs.SetRenderState(kRsBlend, 1, 0);
    gs.SetRenderState(kRsAlphaTest, 0, 0);
    draw();
    gs.SetRenderState(kRsAlphaTest, on, ref);
    gs.SetRenderState(kRsBlend, 0, 0);
  }
};

// Draws gauges over the listed enemies and their parts, then the current boss if the list did not
// hold it, then the party. It needs the coordinate mode without pixel positions, so it switches
// that off and puts the caller's mode back at the end.
void DrawGauges(CGame& game, GameMain& scene) {
  GraphicsHost& host = GetGraphicsHost();
  const bool wasPixels = host.IsPixelCoordMode();
  host.SetPixelCoordMode(false);
  const Mat44* camera = &scene.camera.blocks[0];
  const Mat44* view = &scene.camera.blocks[1];
  bool bossDrawn = false;
  for (EnemyGaugeEntry* e = EnemyGaugeListNext(&scene.enemyGauges, nullptr); e != nullptr;
       e = EnemyGaugeListNext(&scene.enemyGauges, e)) {
    CCharMgr* c = e->character;
    if (c == nullptr) continue;
    DrawOverheadGauge(scene, c, camera, view);
    // The null test sits in the loop condition, so a character without parts simply skips the
    // loop. The cast gives null for a part of another type.
    for (int32_t i = 0; c->motion.parts != nullptr && i < c->motion.partCount; ++i) {
      auto* part = dynamic_cast<CSubAtari*>(c->motion.parts[i]);
      if (part != nullptr && part->partMode == 1) DrawOverheadGauge(scene, part, camera, view);
    }
    // Remembered so that a boss who is also in the enemy list does not get a second gauge below.
    if (c == game.currentBoss) bossDrawn = true;
  }
  if (!bossDrawn && game.currentBoss != nullptr) DrawOverheadGauge(scene, game.currentBoss, camera, view);
  if (HudShown(game)) {
    for (const PartyCharacterSlot& entry : game.partyChars.entries) {
      CCharMgr* c = entry.character;
      // Empty party slots and characters standing beyond x = -20000 get no gauge.
      if (c == nullptr || c->motion.position.x < -20000.0f) continue;
      const int32_t member = GetPartyMemberIndex(static_cast<uint32_t>(c->typeCode));
      // The index is checked before it reaches the members array. A character who is no party
      // member has no hidden mark to consult and is drawn.
      if (member >= 0 && member < kPartyMemberCount && scene.members[member].hidden != 0) continue;
      DrawOverheadGauge(scene, c, camera, view);
    }
  }
  host.SetPixelCoordMode(wasPixels);
  scene.DrawTimedMarkers();  // the battle numbers
}

// Paints the vertex lists in a fixed order, which decides what lies on top: batches first, then
// the first set of colour and sheet lists, the skill icons, and the second set over them. Each
// glow list follows the plain list it brightens, except in the second set, where both glow lists
// come last.
void DrawLists(Painter& p, const HudQuads& q, const CGLOBAL& global) {
  const int32_t battle = global.system_textures[kBattleHudSheet];
  const int32_t skills = global.system_textures[kSkillIconSheet];
  for (int32_t b = 0; b < q.HudSpriteBatches.batchCount; ++b) {
    const HudBatch& batch = q.HudSpriteBatches.batches[b];
    // A batch reaching outside the filled sprites is dropped whole. First 10 with count 6 ends at
    // 16, so it is skipped when only 14 sprites exist.
    if (batch.first >= 0 && batch.first + batch.count <= q.HudSpriteBatches.spriteCount)
      p.Rects(batch.slot, q.HudSpriteBatches.sprites + batch.first, batch.count);
  }
  p.ColourRects(q.HudColorRects, q.colorRectCount);
  p.Glow([&] { p.ColourRects(q.HudGlowColorRects, q.glowColorRectCount); });
  p.Rects(battle, q.HudSheetRects, q.sheetRectCount);
  p.Fans(battle, q.HudSheetStrips, q.sheetStripCounts, q.sheetStripTotal);
  p.Glow([&] {
    p.Rects(battle, q.HudGlowSheetRects, q.glowSheetRectCount);
    p.Fans(battle, q.HudGlowSheetStrips, q.glowSheetStripCounts, q.glowSheetStripTotal);
  });
  p.Rects(skills, q.HudSkillIconRects, q.skillIconRectCount);
  // Unlike Glow, this switches only the blending and leaves the alpha test as it stands.
  p.gs.SetRenderState(kRsBlend, 1, 0);
  p.Rects(skills, q.HudGlowSkillIconRects, q.glowSkillIconRectCount);
  p.gs.SetRenderState(kRsBlend, 0, 0);
  p.ColourRects(q.HudColorRects2, q.colorRect2Count);
  p.Rects(battle, q.HudSheetRects2, q.sheetRect2Count);
  p.Glow([&] { p.Rects(battle, q.HudGlowSheetRects2, q.glowSheetRect2Count); });
  p.Glow([&] { p.ColourRects(q.HudGlowColorRects2, q.glowColorRect2Count); });
}

// A textured rectangle of the battle sheet in texels.
void SheetRect(Painter& p, int32_t slot, int32_t x0, int32_t y0, int32_t x1, int32_t y1, float u0, float v0, float u1,
               float v1, uint8_t alpha) {
  // The corners are plain white, so the colour comes from the sheet and from the painter's tint,
  // which Rects applies. Positions must fit 16 bits.
  SpriteVertex v[2];
  SetSpriteVertex(&v[0], static_cast<int16_t>(x0), static_cast<int16_t>(y0), 0, 255, 255, 255, alpha, u0, v0);
  SetSpriteVertex(&v[1], static_cast<int16_t>(x1), static_cast<int16_t>(y1), 0, 255, 255, 255, alpha, u1, v1);
  p.Rects(slot, v, 2);
}

void DrawCinema(Painter& p, GameMain& scene) {
  const float c = scene.cinemaLevel;
  // The negated test also leaves for a NaN level.
  if (!(c > 0.0f)) return;
  const auto a = static_cast<uint8_t>(std::clamp(static_cast<int32_t>(c * 255.0f), 0, 255));
  ColorVertex bars[4];
  // Two bars, each 16 high, at the top and bottom of the 480 by 272 virtual screen. They are drawn
  // with a white tint, so the HUD's tint does not colour them.
  SetColorVertex(&bars[0], 0, 0, 0, 0, 0, 0, a);
  SetColorVertex(&bars[1], 480, 16, 0, 0, 0, 0, a);
  SetColorVertex(&bars[2], 0, 256, 0, 0, 0, 0, a);
  SetColorVertex(&bars[3], 480, 272, 0, 0, 0, 0, a);
  p.tex.DrawColorSpritesTinted(p.Copy(bars, 4), 2, kPrimRectangles, 0xFFFFFFFFu);
  // With the byte at 0, a hold of 44 shows no arrow, 45 to 89 one, and 90 or more two. A nonzero
  // byte shows three at any hold.
  if (scene.ffHold < 45 && scene.ffMaxByte == 0) return;
  // Up to three arrows: the longer the skip is held, the more.
  const int32_t arrows = scene.ffMaxByte != 0 ? 3 : scene.ffHold >= 90 ? 2 : 1;
  ColorVertex tri[9];
  for (int32_t i = 0; i < arrows; ++i) {
    // Arrows start at 10, 16 and 22 and are 6 wide, so each tip touches the next one's base line.
    const auto x = static_cast<int16_t>(10 + 6 * i);
    SetColorVertex(&tri[3 * i], x, 3, 0, 255, 255, 255, a);
    SetColorVertex(&tri[3 * i + 1], static_cast<int16_t>(x + 6), 9, 0, 255, 255, 255, a);
    SetColorVertex(&tri[3 * i + 2], x, 15, 0, 255, 255, 255, a);
  }
  if (ColorVertex* v = p.Copy(tri, 3 * arrows)) p.tex.DrawColorSpritesTinted(v, arrows, kPrimTriangleList, 0xFFFFFFFFu);
}

// The quick-item slot: its plate, and the held item's icon when the item
// has been obtained and its icon lies on one of the two item sheets.
void DrawQuickItem(Painter& p, CGame& game, GameMain& scene) {
  const int32_t battle = game.global->system_textures[kBattleHudSheet];
  const auto alpha = static_cast<uint8_t>(std::clamp(static_cast<int32_t>(scene.hudAlpha * 255.0f), 0, 255));
  SheetRect(p, battle, 374, 486, 430, 542, 56, 161, 112, 217, alpha);
  const int32_t id = scene.ActiveFieldItem;
  // The range test comes first because the id indexes both the obtained set and the item records.
  if (id < 0 || id > 999 || !scene.obtained.IsSet(id) || game.items.records == nullptr) return;
  const auto icon = static_cast<int16_t>(game.items.records[id].iconNo);
  // Icons 0 to 255 lie on the first sheet and 256 to 511 on the second, so icon 300 is cell 44 of
  // the second. A number that turns negative in 16 bits is rejected here too.
  if (icon < 0 || icon / 256 > 1) return;
  float u = 0.0f, v = 0.0f;
  GetIconUV16(icon % 256, &u, &v);
  const int32_t sheet = game.global->system_textures[icon / 256 == 0 ? kItemIconSheet : kItemIconSheet2];
  // Twice the side while positions are pixels of the 960-wide layout.
  const float side = 16.0f * 1.5f * (IsPixelCoordMode() ? 2.0f : 1.0f);
  const uint32_t colour = (scene.hudTint & 0x00FFFFFFu) | ((scene.hudTint & (uint32_t{alpha} << 24)));
  // DrawHud calls this in pixel mode, where the side is 48; in the other mode it would be 24.
  p.tex.DrawSpriteEx(sheet, 375.0f, 487.0f, 375.0f + side, 487.0f + side, u, v, u + 0.0617f, v + 0.0617f, 0.0f, 1.0f,
                     0.0f, colour, 0);
}

// The command-mode notice: a band fading out to the right above the party
// rows, its text sliding in from the left and out to the right.
void DrawNotice(Painter& p, CGame& game, GameMain& scene) {
  if (scene.commandModeNotice <= 0) return;
  const float t = scene.commandModeClock;
  // The clock runs to 70, with a fade of 5 at either end. At 2 the first factor is 0.4 and the
  // second 1; at 68 it is the other way round. The smaller one sets the opacity.
  const float f1 = std::min(1.0f, t / 5.0f);
  const float f2 = std::min(1.0f, (70.0f - t) / 5.0f);
  const float a = std::min(f1, f2) * scene.hudAlpha;
  int32_t rows = 0;
  for (int32_t slot = 0; slot < 3; ++slot)
    if (scene.ActiveParty[slot] >= 0) ++rows;
  // Each filled party slot lifts the notice by one row of 30: two members put it at 439, three at
  // 409.
  const int32_t y = 499 - 30 * rows;
  const auto dark = static_cast<uint8_t>(std::clamp(static_cast<int32_t>(a * 127.0f), 0, 255));
  ColorVertex band[6];
  const int16_t xs[3] = {0, 85, 128};
  for (int32_t i = 0; i < 3; ++i) {
    // The first two columns are equally dark and the last is transparent, so the fade runs only
    // from x 85 to 128.
    const uint8_t alpha = i < 2 ? dark : 0;
    SetColorVertex(&band[2 * i], xs[i], static_cast<int16_t>(y + 32), 0, 0, 0, 0, alpha);
    SetColorVertex(&band[2 * i + 1], xs[i], static_cast<int16_t>(y), 0, 0, 0, 0, alpha);
  }
  if (ColorVertex* v = p.Copy(band, 6)) p.tex.DrawColorSpritesTinted(v, 4, kPrimTriangleStrip, 0xFFFFFFFFu);
  // The same two factors move the text: it starts 48 to the left, rests at 0 between the fades and
  // leaves to 48 on the right. At clock 1 the offset is -38.
  const int32_t dx = RoundToInt(-(1.0f - f1) * 48.0f + (1.0f - f2) * 48.0f);
  const char* text = GetText(GetSystemData().Byte(kSysCommandMode) == 0 ? 72 : 73);
  DrawShadowText(&game.global->text, static_cast<float>(12 + dx), static_cast<float>(y + 4), text, 0xFFFFFFu, 0.0f,
                 a, 1.5f, 1.0f, 0.0f);
}

// The camera-zoom slider for three seconds after a zoom, fading out over
// the last half second.
void DrawZoomSlider(Painter& p, CGame& game, GameMain& scene) {
  // The unsigned difference stays right when the millisecond counter wraps around.
  const uint32_t elapsed = platform::TickMs() - game.global->gesture.GetLastZoomTime();
  if (elapsed >= 3000) return;
  // The last 500 ms fall in a straight line: 2750 ms elapsed gives 250 x 0.002 = 0.5.
  const float f = elapsed <= 2500 ? 1.0f : static_cast<float>(3000 - elapsed) * 0.002f;
  const float a = f * scene.hudAlpha;
  const auto full = static_cast<uint8_t>(std::clamp(static_cast<int32_t>(a * 255.0f), 0, 255));
  const auto half = static_cast<uint8_t>(full / 2);
  struct Point {
    int16_t x, y;
    uint8_t r, alpha;
  };
  // A rounded button, the track (its last part red) and the rounded end.
  const Point body[30] = {
      {280, 448, 0, full}, {284, 442, 0, full}, {284, 455, 0, full}, {288, 440, 0, full}, {288, 457, 0, full},
      {332, 440, 0, full}, {332, 457, 0, full}, {336, 442, 0, full}, {336, 455, 0, full}, {340, 448, 0, full},
      {340, 448, 0, full}, {360, 448, 0, full}, {360, 448, 0, full}, {364, 442, 0, full}, {364, 455, 0, full},
      {368, 440, 0, full}, {368, 457, 0, full}, {368, 440, 0, half}, {368, 457, 0, half}, {592, 440, 0, half},
      {592, 457, 0, half}, {592, 440, 255, half}, {592, 457, 255, half}, {672, 440, 255, half}, {672, 457, 255, half},
      {672, 440, 0, full}, {672, 457, 0, full}, {676, 442, 0, full}, {676, 455, 0, full}, {680, 448, 0, full},
  };
  // All shapes share one strip. The doubled points at x 340 and 360 make triangles without area
  // that bridge the gap between button and track, and the doubled columns at 368, 592 and 672
  // change colour or opacity sharply instead of blending.
  ColorVertex strip[30];
  for (int32_t i = 0; i < 30; ++i) SetColorVertex(&strip[i], body[i].x, body[i].y, 0, body[i].r, 0, 0, body[i].alpha);
  if (ColorVertex* v = p.Copy(strip, 30)) p.tex.DrawColorSpritesTinted(v, 28, kPrimTriangleStrip, 0xFFFFFFFFu);
  // The track's upper and lower edges, then two short ticks at x 480, which is where ZoomKnobX
  // puts a zoom of 0.
  const int16_t lines[8][2] = {{368, 440}, {672, 440}, {368, 457}, {672, 457},
                               {480, 440}, {480, 444}, {480, 452}, {480, 456}};
  ColorVertex outline[8];
  for (int32_t i = 0; i < 8; ++i) SetColorVertex(&outline[i], lines[i][0], lines[i][1], 0, 0, 0, 0, full);
  if (ColorVertex* v = p.Copy(outline, 8)) p.tex.DrawColorSpritesTinted(v, 4, kPrimLineList, 0xFFFFFFFFu);

  // The knob shows the player's zoom, the tilt that the zoom input moves
  // over -0.2 .. 0.3, not the framing zoom of the leader.
  const auto kx = static_cast<int16_t>(ZoomKnobX(scene.camera.tilt));
  ColorVertex knob[2];
  SetColorVertex(&knob[0], kx, 444, 0, 255, 255, 255, full);
  SetColorVertex(&knob[1], kx, 452, 0, 255, 255, 255, full);
  if (ColorVertex* v = p.Copy(knob, 2)) p.tex.DrawColorSpritesTinted(v, 1, kPrimLineList, 0xFFFFFFFFu);
  // One triangle points down from the upper edge and one up from the lower edge, with the knob's
  // line between their tips.
  const int16_t tri[6][2] = {{static_cast<int16_t>(kx - 4), 440}, {static_cast<int16_t>(kx + 5), 440}, {kx, 444},
                             {static_cast<int16_t>(kx - 5), 457}, {kx, 451}, {static_cast<int16_t>(kx + 6), 457}};
  ColorVertex marks[6];
  for (int32_t i = 0; i < 6; ++i) SetColorVertex(&marks[i], tri[i][0], tri[i][1], 0, 255, 255, 255, full);
  if (ColorVertex* v = p.Copy(marks, 6)) p.tex.DrawColorSpritesTinted(v, 2, kPrimTriangleList, 0xFFFFFFFFu);

  // The measured width centres the label on x 309, about the middle of the button that spans 280
  // to 340. A width of 40 starts it at 289.
  int32_t w = 0;
  MeasureText(&game.global->text, "RESET", 1.0f, &w, nullptr, 1.0f);
  DrawPlainText(&game.global->text, static_cast<float>(309 - (w >> 1)), 440.0f, "RESET", 0xFFFFFFu, 0.0f, a, 1.0f,
                1.0f, 0.0f);
}

// The panel over the targeted character: its name, level, attack kinds and
// the emblem in a frame at the upper left.
void DrawTargetPanel(Painter& p, CGame& game, GameMain& scene) {
  CCharMgr* target = scene.focusObject;
  if (target == nullptr) return;
  TextRenderer* text = &game.global->text;
  const float alpha = scene.hudAlpha;
  const uint32_t tint = scene.hudTint;
  DrawHudFrame(&scene, 0, 16, 48, 256, 136, alpha, tint);
  int32_t w = 0;
  // Measured at full width first, because the width factor for the draw depends on it.
  MeasureText(text, target->displayName, 1.5f, &w, nullptr, 1.0f);
  DrawShadowText(text, 36.0f, 60.0f, target->displayName, 0xFFFF7Fu, 0.0f, alpha, 1.5f, TargetNameWidthFactor(w), 0.0f);
  char level[16];
  // The number is padded to two places, so level 7 reads "LV 7" and takes as many characters as
  // level 17.
  std::snprintf(level, sizeof level, "LV%2d", RoundToInt(target->GetParam(0)));
  DrawShadowText(text, 192.0f, 64.0f, level, 0xFFFFFFu, 0.0f, alpha, 1.25f, 1.0f, 0.0f);

  // The divider under the name, from the window frame sheet.
  const auto dividerAlpha = static_cast<uint8_t>(static_cast<float>(tint >> 24) * alpha);
  const uint8_t r = (tint >> 16) & 0xFF, g = (tint >> 8) & 0xFF, b = tint & 0xFF;
  const int16_t xs[4] = {24, 32, 240, 248};
  SpriteVertex divider[8];
  // The sheet columns are 8 texels apart. The outer pieces are 8 pixels wide and keep their shape,
  // while the middle 8 texels stretch over 208 pixels.
  for (int32_t i = 0; i < 4; ++i) {
    const auto u = static_cast<float>(96 + 8 * i);
    SetSpriteVertex(&divider[2 * i], xs[i], 92, 0, r, g, b, dividerAlpha, u, 8.0f);
    SetSpriteVertex(&divider[2 * i + 1], xs[i], 84, 0, r, g, b, dividerAlpha, u, 0.0f);
  }
  // The HUD's tint is already in the vertex colours, so white is passed here; passing the tint
  // again would apply it twice.
  if (SpriteVertex* v = p.Copy(divider, 8))
    p.tex.DrawSpritesTinted(game.gameTextures[kWindowFrameSheet], v, 6, kPrimTriangleStrip, 0xFFFFFFFFu);

  // Attack kinds: codes 24, 25 and 26 mark one kind each, 60 all three.
  bool marks[3] = {};
  // The whole list is read, as several pairs can each add a mark.
  for (const AttributePair& pair : target->GetStatus()->attrs) {
    if (pair.attr >= 24 && pair.attr <= 26) marks[pair.attr - 24] = true;
    if (pair.attr == 60) marks[0] = marks[1] = marks[2] = true;
  }
  const bool any = marks[0] || marks[1] || marks[2];
  DrawShadowText(text, 28.0f, 90.0f, GetText(any ? 75 : 76), tint & 0xFFFFFFu, 0.0f, alpha, 1.0f, 1.0f, 0.0f);
  const int32_t battle = game.global->system_textures[kBattleHudSheet];
  const auto a = static_cast<uint8_t>(std::clamp(static_cast<int32_t>(alpha * 255.0f), 0, 255));
  // Moves on only after a mark is drawn, so the icons close up: the first and third kinds alone
  // land at 80 and 112.
  int32_t x = 80;
  for (int32_t i = 0; i < 3; ++i) {
    if (!marks[i]) continue;
    SheetRect(p, battle, x, 96, x + 32, 128, static_cast<float>(32 + 32 * i), 128, static_cast<float>(64 + 32 * i),
              160, a);
    x += 32;
  }
  SheetRect(p, battle, 232, 40, 264, 72, 160, 192, 192, 224, a);
}

// Best and current times of the battle being recorded, right-aligned.
void DrawRecords(CGame& game) {
  constexpr uint32_t kWhite = 0xFFFFFFFFu;
  const int32_t category = game.GetDifficulty();
  const auto flag = [&game](uint32_t n) { return static_cast<int32_t>(game.flags.GetFlag(n)); };
  char best[32], current[32];
  FormatBattleTime(best, sizeof best, static_cast<int32_t>(GetRecordTime(category, flag(kFlagBattleNumber))), 0, 1);
  // A count of 0 is passed on as -1, which keeps a battle that has not started apart from a real
  // time.
  FormatBattleTime(current, sizeof current, flag(kFlagBattleTime) > 0 ? flag(kFlagBattleTime) : -1, 1, 0);
  const int32_t w1 = MeasureSheetAsciiText(best, 0.75f);
  const int32_t w2 = MeasureSheetAsciiText(current, 1.2f);
  // The best time ends at x 476 and the larger current time ends where the best begins. Widths of
  // 60 and 100 put them at 416 and 316.
  DrawSheetAsciiText(476 - w1, 32, 0.75f, kWhite, best, nullptr, nullptr, nullptr, nullptr);
  DrawSheetAsciiText(476 - w1 - w2, 24, 1.2f, kWhite, current, nullptr, nullptr, nullptr, nullptr);
  if (flag(kFlagBossRush) == 0) return;
  // Single battles use record numbers 1 to 20, and the boss rush total is kept under 21.
  FormatBattleTime(best, sizeof best, static_cast<int32_t>(GetRecordTime(category, 21)), 0, 1);
  FormatBattleTime(current, sizeof current, flag(kFlagBossRushTime) > 0 ? flag(kFlagBossRushTime) : -1, 1, 0);
  const int32_t w3 = MeasureSheetAsciiText(best, 0.75f);
  const int32_t w4 = MeasureSheetAsciiText(current, 0.9f);
  DrawSheetAsciiText(476 - w3, 52, 0.75f, kWhite, best, nullptr, nullptr, nullptr, nullptr);
  DrawSheetAsciiText(476 - w3 - w4, 48, 0.9f, kWhite, current, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

// Squeezes a long name into 152 and never widens a short one: a width of 190 gives 0.8. A width of
// 0 takes the other branch, so there is no division by zero.
float TargetNameWidthFactor(int32_t width) { return width > 152 ? 152.0f / static_cast<float>(width) : 1.0f; }

// Two scales joined at 592, where the track turns red: -0.2 to 0.2 covers 368 to 592, and 0.2 to
// 0.3 covers 592 to 672. Zoom 0 gives 480 and 0.25 gives 632. The zoom is not clamped, so values
// outside the range put the knob off the track.
int32_t ZoomKnobX(float zoom) {
  const float q = (zoom + 0.2f) / 0.4f;
  return q <= 1.0f ? 368 + RoundToInt(q * 224.0f) : 592 + RoundToInt(((zoom - 0.2f) / 0.1f) * 80.0f);
}

// Thirty ticks make a second. 5000 ticks are 2 minutes, 46 seconds and 20 ticks, shown as
// 02:46:660. The last field peaks at 29 x 33 = 957 and the minutes stop at 99, so the text fits
// the 16 characters. Negative ticks count as 0.
void FormatCountdown(char (&out)[16], int32_t ticks) {
  const int32_t n = std::max(ticks, 0);
  std::snprintf(out, sizeof out, "%02d:%02d:%03d", std::min(n / 1800, 99), (n / 30) % 60, (n % 30) * 33);
}

// Runs in three stages that depend on the coordinate mode: gauges in the world, the HUD proper in
// the wide layout, then bars and times on the virtual screen. The result is 1 even when something
// needed is null and nothing is drawn.
int32_t DrawHud(CGame* game, int32_t /*unused*/, GameMain* scene) {
  if (game == nullptr || scene == nullptr || game->kernel == nullptr || game->texMgr == nullptr ||
      game->global == nullptr)
    return 1;
  GraphicSystem& gs = *game->kernel;
  Painter p{gs, *game->texMgr, scene->hudTint};
  gs.SetRenderState(kRsFilter, 1, 0);
  // This state bit hides only the gauges and the timed markers drawn with them; the rest of the
  // HUD still appears.
  if ((game->EventStateBits & kStateHudHidden) == 0) DrawGauges(*game, *scene);

  // The HUD proper in the 960-wide layout.
  GraphicsHost& host = GetGraphicsHost();
  // The mode and the pushed layout belong together and must both be undone before the
  // virtual-screen stage. Everything up to the pop gives its positions in this layout.
  host.SetPixelCoordMode(true);
  PushHiResLayout();
  gs.SetRenderState(kRsDepthWrite, 0, 0);
  gs.SetRenderState(kRsDepthCompare, 0, 0);
  gs.SetRenderState(kRsDepthTest, 0, 0);
  DrawLists(p, scene->hud, *game->global);
  if (HudShown(*game)) DrawQuickItem(p, *game, *scene);
  gs.SetRenderState(kRsFilter, 1, 0);
  DrawNotice(p, *game, *scene);
  const int32_t battle = game->global->system_textures[kBattleHudSheet];
  const auto alpha = static_cast<uint8_t>(std::clamp(static_cast<int32_t>(scene->hudAlpha * 255.0f), 0, 255));
  // Both plates are drawn one texel per pixel, 80 and 48 on a side. The smaller one follows the
  // same rule as the quick-item slot.
  SheetRect(p, battle, 873, 458, 953, 538, 0, 320, 80, 400, alpha);
  if (HudShown(*game)) SheetRect(p, battle, 909, 416, 957, 464, 80, 320, 128, 368, alpha);
  DrawZoomSlider(p, *game, *scene);
  DrawMinimapPanel(*game);
  DrawTargetPanel(p, *game, *scene);

  // Back to the virtual screen.
  PopHiResLayout();
  host.SetPixelCoordMode(false);
  // The bars and the times below use 480 by 272 coordinates, so they have to come after the pop.
  DrawCinema(p, *scene);
  // The time attack flag wins over the timer mode: with mode 2 and the flag set, the records are
  // shown and not the countdown.
  if (scene->timerMode == 1 || game->flags.GetFlag(kFlagTimeAttack) != 0) {
    DrawRecords(*game);
  } else if (scene->timerMode == 2) {
    char text[16];
    FormatCountdown(text, static_cast<int32_t>(game->flags.GetFlag(kFlagBattleTime)));
    DrawSheetAsciiText(387, 1, 0.9f, 0xFFFFFFFFu, text, nullptr, nullptr, nullptr, nullptr);
  }
  return 1;
}
