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
#include "shell/display.h"
#include "shell/game.h"
#include "shell/game_main.h"
#include "shell/global.h"
#include "ui/enemy_gauge.h"

namespace {

constexpr int32_t kRsBlend = 0, kRsAlphaTest = 2, kRsFilter = 3, kRsDepthWrite = 5, kRsCull = 6, kRsDepthTest = 7,
                  kRsDepthCompare = 9;
constexpr uint32_t kStateHudHidden = 0x10;
constexpr uint32_t kFlagTimeAttack = 446;
constexpr uint32_t kFlagMemoryBattle = 521;
constexpr uint32_t kFlagMemoryBattle2 = 522;

bool HudShown(const CGame& game) {
  return (game.flags.GetFlag(kFlagMemoryBattle) == 0 && game.flags.GetFlag(kFlagMemoryBattle2) == 0) ||
         game.flags.GetFlag(kFlagTimeAttack) != 0;
}

struct Painter {
  GraphicSystem& gs;
  CTexMgr_Y& tex;
  uint32_t tint;

  // The lists hold the last tick's vertices and are drawn again each frame:
  // each is tinted in a copy from the frame's cue memory.
  template <class Vertex>
  Vertex* Copy(const Vertex* list, int32_t count) {
    if (count <= 0) return nullptr;
    auto* copy = static_cast<Vertex*>(gs.AllocCuePayload(static_cast<uint32_t>(count) * sizeof(Vertex), 16));
    if (copy != nullptr) std::memcpy(copy, list, static_cast<size_t>(count) * sizeof(Vertex));
    return copy;
  }
  void Rects(int32_t slot, const SpriteVertex* list, int32_t count) {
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
      if (n >= 3)
        if (SpriteVertex* v = Copy(list + first, n)) tex.DrawSpritesTinted(slot, v, n - 2, kPrimTriangleFan, tint);
      first += n;
    }
    gs.SetRenderState(kRsCull, 0, 0);
  }
  // Additive drawing without the alpha test, the test put back afterwards.
  template <class Fn>
  void Glow(Fn&& draw) {
    const int32_t on = gs.render_states.value1[kRsAlphaTest], ref = gs.render_states.value2[kRsAlphaTest];
    gs.SetRenderState(kRsBlend, 1, 0);
    gs.SetRenderState(kRsAlphaTest, 0, 0);
    draw();
    gs.SetRenderState(kRsAlphaTest, on, ref);
    gs.SetRenderState(kRsBlend, 0, 0);
  }
};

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
    for (int32_t i = 0; c->motion.parts != nullptr && i < c->motion.partCount; ++i) {
      auto* part = dynamic_cast<CSubAtari*>(c->motion.parts[i]);
      if (part != nullptr && part->partMode == 1) DrawOverheadGauge(scene, part, camera, view);
    }
    if (c == game.currentBoss) bossDrawn = true;
  }
  if (!bossDrawn && game.currentBoss != nullptr) DrawOverheadGauge(scene, game.currentBoss, camera, view);
  if (HudShown(game)) {
    for (const PcEntry& entry : game.partyChars.entries) {
      CCharMgr* c = entry.character;
      if (c == nullptr || c->motion.position.x < -20000.0f) continue;
      const int32_t member = GetPartyMemberIndex(static_cast<uint32_t>(c->typeCode));
      if (member >= 0 && member < kPartyMemberCount && scene.members[member].hidden != 0) continue;
      DrawOverheadGauge(scene, c, camera, view);
    }
  }
  host.SetPixelCoordMode(wasPixels);
  scene.DrawTimedMarkers();  // the battle numbers
}

void DrawLists(Painter& p, const HudQuads& q, const CGLOBAL& global) {
  const int32_t battle = global.system_textures[kTexBattle];
  const int32_t skills = global.system_textures[kTexSkillIcons];
  for (int32_t b = 0; b < q.batchCount; ++b) {
    const HudBatch& batch = q.batches[b];
    if (batch.first >= 0 && batch.first + batch.count <= q.spriteCount)
      p.Rects(batch.slot, q.sprites + batch.first, batch.count);
  }
  p.ColourRects(q.colorRects, q.colorRectCount);
  p.Glow([&] { p.ColourRects(q.glowColorRects, q.glowColorRectCount); });
  p.Rects(battle, q.sheetRects, q.sheetRectCount);
  p.Fans(battle, q.sheetStrips, q.sheetStripCounts, q.sheetStripTotal);
  p.Glow([&] {
    p.Rects(battle, q.glowSheetRects, q.glowSheetRectCount);
    p.Fans(battle, q.glowSheetStrips, q.glowSheetStripCounts, q.glowSheetStripTotal);
  });
  p.Rects(skills, q.skillIconRects, q.skillIconRectCount);
  p.gs.SetRenderState(kRsBlend, 1, 0);
  p.Rects(skills, q.glowSkillIconRects, q.glowSkillIconRectCount);
  p.gs.SetRenderState(kRsBlend, 0, 0);
  p.ColourRects(q.colorRects2, q.colorRect2Count);
  p.Rects(battle, q.sheetRects2, q.sheetRect2Count);
  p.Glow([&] { p.Rects(battle, q.glowSheetRects2, q.glowSheetRect2Count); });
  p.Glow([&] { p.ColourRects(q.glowColorRects2, q.glowColorRect2Count); });
}

// A textured rectangle of the battle sheet in texels.
void SheetRect(Painter& p, int32_t slot, int32_t x0, int32_t y0, int32_t x1, int32_t y1, float u0, float v0, float u1,
               float v1, uint8_t alpha) {
  SpriteVertex v[2];
  SetSpriteVertex(&v[0], static_cast<int16_t>(x0), static_cast<int16_t>(y0), 0, 255, 255, 255, alpha, u0, v0);
  SetSpriteVertex(&v[1], static_cast<int16_t>(x1), static_cast<int16_t>(y1), 0, 255, 255, 255, alpha, u1, v1);
  p.Rects(slot, v, 2);
}

void DrawCinema(Painter& p, GameMain& scene) {
  const float c = scene.cinemaLevel;
  if (!(c > 0.0f)) return;
  const auto a = static_cast<uint8_t>(std::clamp(static_cast<int32_t>(c * 255.0f), 0, 255));
  ColorVertex bars[4];
  SetColorVertex(&bars[0], 0, 0, 0, 0, 0, 0, a);
  SetColorVertex(&bars[1], 480, 16, 0, 0, 0, 0, a);
  SetColorVertex(&bars[2], 0, 256, 0, 0, 0, 0, a);
  SetColorVertex(&bars[3], 480, 272, 0, 0, 0, 0, a);
  p.tex.DrawColorSpritesTinted(p.Copy(bars, 4), 2, kPrimRectangles, 0xFFFFFFFFu);
  if (scene.ffHold < 45 && scene.ffMaxByte == 0) return;
  // Up to three arrows: the longer the skip is held, the more.
  const int32_t arrows = scene.ffMaxByte != 0 ? 3 : scene.ffHold >= 90 ? 2 : 1;
  ColorVertex tri[9];
  for (int32_t i = 0; i < arrows; ++i) {
    const auto x = static_cast<int16_t>(10 + 6 * i);
    SetColorVertex(&tri[3 * i], x, 3, 0, 255, 255, 255, a);
    SetColorVertex(&tri[3 * i + 1], static_cast<int16_t>(x + 6), 9, 0, 255, 255, 255, a);
    SetColorVertex(&tri[3 * i + 2], x, 15, 0, 255, 255, 255, a);
  }
  if (ColorVertex* v = p.Copy(tri, 3 * arrows)) p.tex.DrawColorSpritesTinted(v, arrows, kPrimTriangleList, 0xFFFFFFFFu);
}

}  // namespace

void FormatCountdown(char (&out)[16], int32_t ticks) {
  const int32_t n = std::max(ticks, 0);
  std::snprintf(out, sizeof out, "%02d:%02d:%03d", std::min(n / 1800, 99), (n / 30) % 60, (n % 30) * 33);
}

int32_t DrawHud(CGame* game, int32_t /*unused*/, GameMain* scene) {
  if (game == nullptr || scene == nullptr || game->kernel == nullptr || game->texMgr == nullptr ||
      game->global == nullptr)
    return 1;
  GraphicSystem& gs = *game->kernel;
  Painter p{gs, *game->texMgr, scene->hudTint};
  gs.SetRenderState(kRsFilter, 1, 0);
  if ((game->stateBits & kStateHudHidden) == 0) DrawGauges(*game, *scene);

  // The HUD proper in the 960-wide layout.
  GraphicsHost& host = GetGraphicsHost();
  host.SetPixelCoordMode(true);
  PushHiResLayout();
  gs.SetRenderState(kRsDepthWrite, 0, 0);
  gs.SetRenderState(kRsDepthCompare, 0, 0);
  gs.SetRenderState(kRsDepthTest, 0, 0);
  DrawLists(p, scene->hud, *game->global);
  gs.SetRenderState(kRsFilter, 1, 0);
  const int32_t battle = game->global->system_textures[kTexBattle];
  const auto alpha = static_cast<uint8_t>(std::clamp(static_cast<int32_t>(scene->hudAlpha * 255.0f), 0, 255));
  SheetRect(p, battle, 873, 458, 953, 538, 0, 320, 80, 400, alpha);
  if (HudShown(*game)) SheetRect(p, battle, 909, 416, 957, 464, 80, 320, 128, 368, alpha);
  DrawMinimapPanel(*game);

  // Back to the virtual screen.
  PopHiResLayout();
  host.SetPixelCoordMode(false);
  DrawCinema(p, *scene);
  if (scene->timerMode == 2 && game->flags.GetFlag(kFlagTimeAttack) == 0) {
    char text[16];
    FormatCountdown(text, game->battleTimer);
    DrawSheetAsciiText(387, 1, 0.9f, 0xFFFFFFFFu, text, nullptr, nullptr, nullptr, nullptr);
  }
  return 1;
}
