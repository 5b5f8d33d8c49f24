/*
 * Shows short-lived texts tied to characters: a request fills a pool record, a per-tick step takes
 * it through fade-in, life and fade-out, and a draw pass places and paints it. The records in
 * HeadPopupPool are the state these share; elapsed and appear together tell which phase a record
 * is in. Ending a popup does not free it here: Release marks it, drops its owner and queues it, so
 * marked records are still met in the pool for a while. Widths are measured once, when the text is
 * set, while balloons and item labels are placed anew at each draw.
 */
#include "ui/head_popup.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "actor/char_mgr.h"
#include "graphics/texture/draw_2d.h"
#include "model/model_node.h"
#include "render/hud_icons.h"
#include "render/sprite_math.h"
#include "render/tex_mgr_y.h"
#include "render/vertex2d.h"
#include "game/scene/game_main.h"
#include "render/sjis_cut.h"
#include "render/text_renderer.h"
#include "game/maps/engine_message.h"
#include "shell/frame_step.h"
#include "game/scene/game.h"
#include "shell/global.h"
#include "ui/ui_pools.h"

namespace {

constexpr int32_t kBanner = 1;
constexpr int32_t kItemLabel = 4;
constexpr float kFadeStep = 0.1f;

HeadPopup* At(uint32_t i) { return static_cast<HeadPopup*>(HeadPopupPool.items[i]); }

TextRenderer* Text() {
  CGame* game = GetGame();
  return game != nullptr ? game->text : nullptr;
}

int32_t Width(const char* text, float scale) {
  int32_t width = 0;
  if (TextRenderer* renderer = Text(); renderer != nullptr) MeasureText(renderer, text, scale, &width, nullptr, 1.0f);
  return width;
}

// Released at once: the frame being drawn may still hold it, so the pool
// lets it go three frames on.
void Release(HeadPopup* p) {
  // With a positive duration these two values put the record past every phase of the step, and the
  // draw loop skips it while it waits in the queue.
  p->elapsed = static_cast<float>(p->duration);
  p->appear = 0.0f;
  // The owner may be freed before the release runs: nothing reads it again.
  p->owner = nullptr;
  p->headNode = nullptr;
  // A second call must not queue the record again, or the same pointer would be handed over for
  // release twice.
  if (p->released != 0) return;
  p->released = 1;
  if (CGLOBAL* global = GetGlobalObject(); global != nullptr)
    global->AtodePush(kMsgHeadPopup, reinterpret_cast<uintptr_t>(p), kAtodeFrame);
}

// Decides whether a request takes over a live record; null means a new one is needed. A banner
// request cuts short the live banners and returns null, so the old one fades out while the new one
// fades in. An item label also gets null, which lets several labels of one character climb at
// once.
HeadPopup* Reusable(int32_t kind, const CCharMgr* character) {
  for (uint32_t i = 0; i < HeadPopupPool.count; ++i) {
    HeadPopup* p = At(i);
    // A released record is already queued to be freed, so a new text put into it would vanish when
    // the queue runs.
    if (p->released != 0) continue;
    if (kind == kBanner) {
      if (p->kind == kBanner) p->elapsed = static_cast<float>(p->duration);
    } else if (kind != kItemLabel && p->kind == kind && p->owner == character) {
      return p;
    }
  }
  return nullptr;
}

}  // namespace

void HeadPopupShow(int32_t kind, CCharMgr* character, const char* text1, const char* text2, const char* text3,
                   int32_t duration) {
  if (character == nullptr || HeadPopupPool.items == nullptr) return;
  // This runs before the pool is asked for room, so older banners are cut short even when Add then
  // fails.
  HeadPopup* p = Reusable(kind, character);
  if (p == nullptr) {
    p = static_cast<HeadPopup*>(HeadPopupPool.Add(sizeof(HeadPopup), "CBattlePopup"));
    if (p == nullptr) return;
    *p = HeadPopup{};
    p->owner = character;
    p->headNode = character->xform.headNode;
    p->appear = 0.0f;
  }
  // Clears what a reused record still holds. Drawing takes an empty line as absent, and for
  // banners and item labels a non-empty line2 as the rare mark.
  p->line2[0] = p->line3[0] = '\0';
  p->released = 0;
  p->duration = duration;
  // Only elapsed restarts; a reused record keeps appear. Caught at 0.4 during its fade-out, it
  // climbs back from 0.4 instead of starting again from nothing.
  p->elapsed = 0.0f;
  SjisCopyCut(p->line1, sizeof p->line1, text1 != nullptr ? text1 : "");
  p->kind = kind;
  if (kind == kBanner) {
    p->rise = 20.0f;
    p->width = std::max(Width(p->line1, 1.0f) + 4, 4);
    if (text2 != nullptr) std::strcpy(p->line2, "1");
    // Centres the measured width plus 24 pixels on x 240: width 100 gives 240 - 62 = 178.
    p->posX = static_cast<float>(240 - ((p->width + 24) >> 1));
    p->posY = 26.0f;
    // The icon number arrives as decimal text; text that does not start with a number gives icon
    // 0, not -1.
    p->icon = text3 != nullptr ? static_cast<int32_t>(std::strtol(text3, nullptr, 10)) : -1;
  } else if (kind == kItemLabel) {
    p->rise = 0.0f;
    // -1 in both coordinates tells PlaceItemLabel that no place is set yet, so the first draw
    // takes the anchor itself.
    p->posX = p->posY = -1.0f;
    if (text2 != nullptr) std::strcpy(p->line2, "1");
    int32_t width = 0;
    if (TextRenderer* renderer = Text(); renderer != nullptr)
      MeasureTaggedText(renderer, p->line1, 10, 1.0f, &width, nullptr, nullptr);
    p->width = width;
  } else {
    // The height grows by 11 for each further line (38, 49, 60), matching texts drawn 20, 31 and
    // 42 below the top. A third line without a second still gives 60 and leaves the middle row
    // blank.
    p->rise = 38.0f;
    // The box must hold the widest of the name and the texts, with 8 pixels on either side. The
    // scale 0.625 has to equal kBalloonScale, which DrawBalloon writes with, or the text would not
    // fit its box.
    p->width = std::max(Width(p->line1, 0.625f), Width(character->typeName, 0.625f)) + 16;
    if (text2 != nullptr) {
      SjisCopyCut(p->line2, sizeof p->line2, text2);
      p->rise = 49.0f;
      p->width = std::max(p->width, Width(p->line2, 0.625f) + 16);
    }
    if (text3 != nullptr) {
      SjisCopyCut(p->line3, sizeof p->line3, text3);
      p->rise = 60.0f;
      p->width = std::max(p->width, Width(p->line3, 0.625f) + 16);
    }
  }
}

void HeadPopupExpire(int32_t kind, CCharMgr* owner) {
  for (uint32_t i = 0; i < HeadPopupPool.count; ++i) {
    HeadPopup* p = At(i);
    // Only the life is ended, so the step fades the popup from its present appear; one still
    // fading in turns round without reaching 1.
    if (p->kind == kind && (owner == nullptr || p->owner == owner)) p->elapsed = static_cast<float>(p->duration);
  }
}

void HeadPopupDetach(CCharMgr* owner) {
  for (uint32_t i = 0; i < HeadPopupPool.count; ++i) {
    HeadPopup* p = At(i);
    // Release clears owner and headNode, so neither the step's timeScale read nor Anchor touches
    // the character afterwards.
    if (p->owner == owner) Release(p);
  }
}

void HeadPopupExpireAll() {
  for (uint32_t i = HeadPopupPool.count; i > 0; --i) Release(At(i - 1));
}

// One phase runs per tick for each record. With a step of 1, a duration of 60 and a timeScale of
// 1, appear climbs to 1 in ten ticks, the next tick sets elapsed to 1, 59 more bring it to 60, and
// then appear falls by 0.1 a tick. The tick after it reaches 0 releases the record.
void HeadPopupUpdate() {
  const float step = static_cast<float>(GetFrameStep());
  for (uint32_t i = 0; i < HeadPopupPool.count; ++i) {
    HeadPopup* p = At(i);
    // The climb goes on through the fades too; a smaller rise means a higher place on the screen.
    if (p->kind == kItemLabel) p->rise -= step;
    if (p->elapsed == 0.0f) {
      if (p->appear < 1.0f)
        p->appear = std::min(p->appear + kFadeStep * step, 1.0f);
      else
        p->elapsed = 1.0f;
    } else if (p->elapsed < static_cast<float>(p->duration)) {
      // Life runs at the owner's own time rate, so a slowed character keeps its popup longer and a
      // timeScale of 0 holds it. The fades ignore that rate.
      p->elapsed += p->owner != nullptr ? step * p->owner->timeScale : step;
    } else if (p->appear > 0.0f) {
      p->appear = std::max(p->appear - kFadeStep * step, 0.0f);
    } else if (p->released == 0) {
      Release(p);
    }
  }
}

// ---- drawing ------------------------------------------------------------------

namespace {

constexpr float kScreenW = 480.0f;
constexpr uint32_t kNoTint = 0xFFFFFFFFu;
constexpr float kBalloonScale = 0.625f;

// The clamp comes before the cast because converting a float outside the byte's range is
// undefined.
uint8_t AlphaByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

// The anchor on the screen: the head node, else the owner's position.
bool Anchor(GameMain& scene, const HeadPopup& p, float* sx, float* sy) {
  // Without an owner there is nothing to project, so balloons and item labels are skipped; banners
  // never ask for an anchor.
  if (p.owner == nullptr) return false;
  Vec4 at = *p.owner->GetPos();
  if (p.headNode != nullptr) p.headNode->m_world.GetTranslation(at);
  const float pos[3] = {at.x, at.y, at.z};
  float out[4];
  WorldToScreen(pos, out, scene.GetCurCamera(), scene.GetCurCameraView());
  *sx = out[0];
  *sy = out[1];
  return true;
}

void DrawBanner(CGame& game, GameMain& scene, const HeadPopup& p, float alpha) {
  CTexMgr_Y& tex = *game.texMgr;
  uint32_t rgb = 0x7F7F7Fu;
  // Red for an owner whose kind is not 1; otherwise green with the rare mark and blue without.
  // Grey remains when the owner is gone.
  if (p.owner != nullptr) rgb = p.owner->kind != 1 ? 0xFF3F3Fu : p.line2[0] != '\0' ? 0x3FCF3Fu : 0x3F3FFFu;
  const float left = p.posX + 4.0f;
  float right = p.posX + static_cast<float>(p.width) + 4.0f;
  if (p.icon >= 0) right += std::round(20.0f);
  const float top = p.posY, bottom = p.posY + 18.0f;
  const uint8_t a = AlphaByte(175.0f * alpha);
  // A gradient from the colour at the bottom to transparent black at the top.
  SpriteVertex quad[4] = {};
  // Triangle strip order: top left, top right, bottom left, bottom right. The colouring below
  // relies on indices 2 and 3 being the bottom pair.
  const float corners[4][2] = {{left, top - 2.0f}, {right, top - 2.0f}, {left, bottom}, {right, bottom}};
  for (int32_t i = 0; i < 4; ++i) {
    quad[i].u = quad[i].v = 0.5f;
    quad[i].x = corners[i][0];
    quad[i].y = corners[i][1];
    if (i >= 2) {
      quad[i].r = static_cast<uint8_t>(rgb >> 16);
      quad[i].g = static_cast<uint8_t>(rgb >> 8);
      quad[i].b = static_cast<uint8_t>(rgb);
      quad[i].a = a;
    }
  }
  const TexSlot white = game.global != nullptr ? game.global->system_textures[kTexWhite] : -1;
  tex.DrawSpritesTinted(white, quad, 2, kPrimTriangleStrip, kNoTint);
  tex.DrawSpriteSnapped(white, left, bottom - 1.0f, right, bottom, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, alpha * 0.5f, 0.0f,
                        0xFFFFFFFFu);
  float textX = left + 2.0f;
  if (p.icon >= 0) {
    DrawSkillIcon(scene, p.icon, static_cast<int32_t>(left), static_cast<int32_t>(top + 1.0f), alpha, 0.8f,
                  0xFFFFFFFFu, 0);
    textX += std::round(16.0f);
  }
  if (game.text != nullptr)
    DrawShadowText(game.text, textX, top + 1.0f, p.line1, 0xFFFFFFu, 0.0f, alpha, 1.0f, 1.0f, 0.0f);
}

void DrawItemLabel(CGame& game, HeadPopup& p, float sx, float sy, float alpha) {
  // The label is taken by reference because placing it also moves its stored position.
  const HeadPopupPlace at = PlaceItemLabel(p, sx, sy);
  const bool rare = p.line2[0] != '\0';
  const float labelX = at.left - (rare ? 24.0f : 20.0f);
  game.texMgr->FillRect(static_cast<int32_t>(labelX), static_cast<int32_t>(at.top - 1.0f),
                        static_cast<int32_t>(at.left) + p.width + 1, static_cast<int32_t>(at.top + 11.0f), 0xFF000000u,
                        0.0f, alpha * 0.5f, 0.0f);
  if (game.text == nullptr) return;
  DrawTinyText(game.text, static_cast<int32_t>(labelX), static_cast<int32_t>(at.top + 2.0f), rare ? "RARE!" : "GET!",
               0xFFFFFF00u, rare ? p.appear : alpha);
  DrawTaggedText(game.text, static_cast<int32_t>(at.left), static_cast<int32_t>(at.top), p.line1, 10, alpha, 1.0f,
                 -1, 0, 0xFFFFFFu, 0);
}

// One rectangle of the balloon sheet.
void Rect(SpriteVertex20* pair, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
          uint8_t a) {
  SetRectVertexPair(pair, static_cast<int16_t>(x0), static_cast<int16_t>(y0), static_cast<int16_t>(x1),
                    static_cast<int16_t>(y1), 0, 255, 255, 255, a, u0, v0, u1, v1);
}

void DrawBalloon(CGame& game, const HeadPopup& p, float sx, float sy) {
  const HeadPopupPlace at = PlaceBalloon(p, sx, sy);
  const uint8_t a = AlphaByte(p.appear * 255.0f);
  const float l = at.left, t = at.top, r = at.left + static_cast<float>(p.width), b = at.top + p.rise;
  // A nine-slice body: 12-pixel corners cut from 40-texel cells from (256, 128).
  constexpr float kC = 12.0f, kU0 = 256.0f, kV0 = 128.0f, kCell = 40.0f, kTail = 18.0f;
  const float xs[4] = {l, l + kC, r - kC, r}, ys[4] = {t, t + kC, b - kC, b};
  const float us[4] = {kU0, kU0 + kCell, kU0 + 2 * kCell, kU0 + 3 * kCell};
  const float vs[4] = {kV0, kV0 + kCell, kV0 + 2 * kCell, kV0 + 3 * kCell};
  // Room for exactly 15 rectangles of two vertices: 7 body slices, 6 edge pieces, the tail and the
  // name strip. Another rectangle needs a larger array.
  SpriteVertex20 pairs[30];
  int32_t n = 0;
  for (int32_t row = 0; row < 3; ++row) {
    for (int32_t col = 0; col < 3; ++col) {
      if (col == 1 && row != 1) continue;  // the top and bottom edges come in three pieces below
      Rect(&pairs[2 * n++], xs[col], ys[row], xs[col + 1], ys[row + 1], us[col], vs[row], us[col + 1], vs[row + 1], a);
    }
  }
  // Top and bottom edges, each split round an 18-pixel piece where the tail
  // meets the edge it hangs from.
  const float tx = l + at.tail;
  // All three pieces of an edge stretch the same middle cell, so only their widths change as the
  // tail moves.
  for (int32_t row : {0, 2}) {
    const float y0 = ys[row], y1 = ys[row + 1];
    Rect(&pairs[2 * n++], xs[1], y0, tx, y1, us[1], vs[row], us[2], vs[row + 1], a);
    Rect(&pairs[2 * n++], tx, y0, tx + kTail, y1, us[1], vs[row], us[2], vs[row + 1], a);
    Rect(&pairs[2 * n++], tx + kTail, y0, xs[2], y1, us[1], vs[row], us[2], vs[row + 1], a);
  }
  // The tail: down from the bottom edge, or up from the top when hanging below.
  const float tu = kU0 + 3 * kCell;
  // The tail overlaps the body by 2 pixels. Swapping its two v values turns the same picture
  // upside down for the tail that points up.
  if (at.below)
    Rect(&pairs[2 * n++], tx, t - kTail + 2.0f, tx + kTail, t + 2.0f, tu, kV0 + kCell, tu + 2 * kTail, kV0, a);
  else
    Rect(&pairs[2 * n++], tx, b - 2.0f, tx + kTail, b + kTail - 2.0f, tu, kV0, tu + 2 * kTail, kV0 + kCell, a);
  // The name strip.
  Rect(&pairs[2 * n++], l + 6.0f, t + 5.0f, r - 8.0f, t + 19.0f, 276.0f, 292.0f, 512.0f, 336.0f, a);
  game.texMgr->DrawSprites20Tinted(game.gameTextures[kGameTexSystem01], pairs, n, kPrimRectangles, kNoTint);
  if (game.text == nullptr) return;
  const float x = l + 8.0f;
  const float alpha = p.appear;
  DrawPlainText(game.text, x, t + 8.0f, p.owner != nullptr ? p.owner->typeName : "", 0xFFFF7Fu, 0.0f, alpha,
                kBalloonScale, 1.0f, 0.0f);
  DrawPlainText(game.text, x, t + 20.0f, p.line1, 0xFFFFFFu, 0.0f, alpha, kBalloonScale, 1.0f, 0.0f);
  if (p.line2[0] != '\0')
    DrawPlainText(game.text, x, t + 31.0f, p.line2, 0xFFFFFFu, 0.0f, alpha, kBalloonScale, 1.0f, 0.0f);
  if (p.line3[0] != '\0')
    DrawPlainText(game.text, x, t + 42.0f, p.line3, 0xFFFFFFu, 0.0f, alpha, kBalloonScale, 1.0f, 0.0f);
}

}  // namespace

// With the anchor at (240, 100), width 100 and rise 38, the balloon goes above: left 190, top 46.
// The tail starts at 240 - 17 - 190 = 33, and its tip, 16 below the body, meets the anchor's y of
// 100.
HeadPopupPlace PlaceBalloon(const HeadPopup& p, float sx, float sy) {
  HeadPopupPlace at{};
  const float width = static_cast<float>(p.width);
  // The balloon goes below when its body and the 16 pixels of tail would pass the top of the
  // screen: sy 50 with rise 38 gives -4.
  at.below = sy - p.rise - 16.0f < 0.0f;
  const float maxLeft = kScreenW - width;
  at.left = sx - static_cast<float>(p.width >> 1);
  // A balloon as wide as the screen or wider sits at 0; clamping with the upper limit under the
  // lower one would be undefined.
  at.left = maxLeft > 0.0f ? std::clamp(at.left, 0.0f, maxLeft) : 0.0f;
  if (at.below) {
    at.top = std::min(std::max(sy + 6.0f, 10.0f), 272.0f - p.rise);
  } else {
    at.top = sy - 16.0f - p.rise;
    const float maxTop = 262.0f - p.rise;
    at.top = maxTop > 0.0f ? std::clamp(at.top, 0.0f, maxTop) : 0.0f;
  }
  // The 18-pixel tail leans towards the middle of the screen: it starts 5 pixels left of the
  // anchor on the left side and 17 on the right.
  float t = sx < kScreenW / 2.0f - 8.0f ? sx - 9.0f + 4.0f : sx - 9.0f - 8.0f;
  t -= at.left;
  t = std::max(t, 12.0f);
  // Keeps the tail clear of the 12-pixel right corner: 12 + 18 = 30. This limit comes last, so it
  // wins on a narrow balloon.
  t = std::min(t, width - 30.0f);
  at.tail = t;
  return at;
}

HeadPopupPlace PlaceItemLabel(HeadPopup& p, float sx, float sy) {
  const float anchorY = sy - 32.0f;
  if (p.posX == -1.0f && p.posY == -1.0f) {
    p.posX = sx;
    p.posY = anchorY;
  }
  // Each draw moves the stored y 4% of the way to the anchor: from 100 towards 150 gives 102. The
  // x below is not stored back, so it is worked out from the first anchor each time.
  p.posY = 0.96f * p.posY + 0.04f * anchorY;
  const float x = 0.96f * p.posX + 0.04f * sx;
  HeadPopupPlace at{};
  at.left = x - static_cast<float>(p.width >> 1);
  at.top = p.posY + p.rise;
  // The 20 pixels leave room for the GET! tag drawn to the left of the text; the right limit
  // counts the extra pixel of the background box.
  if (at.left < 20.0f)
    at.left = 20.0f;
  else if (at.left + static_cast<float>(p.width) + 1.0f > kScreenW)
    at.left = kScreenW - static_cast<float>(p.width + 1);
  if (at.top < 2.0f)
    at.top = 2.0f;
  else if (at.top + 11.0f > 272.0f)
    at.top = 261.0f;
  return at;
}

void HeadPopupDraw() {
  CGame* game = GetGame();
  if (game == nullptr || game->gameMain == nullptr || game->texMgr == nullptr || HeadPopupPool.count == 0) return;
  GameMain& scene = *game->gameMain;
  for (uint32_t i = 0; i < HeadPopupPool.count; ++i) {
    HeadPopup& p = *At(i);
    // Also passes over released records, which stay in the pool with appear 0 until the queue
    // frees them.
    if (p.appear <= 0.0f) continue;
    const float alpha = p.appear * scene.hudAlpha;
    float sx = 0.0f, sy = 0.0f;
    if (p.kind == kBanner) {
      DrawBanner(*game, scene, p, alpha);
    } else if (Anchor(scene, p, &sx, &sy)) {
      if (p.kind == kItemLabel)
        DrawItemLabel(*game, p, sx, sy, alpha);
      else
        DrawBalloon(*game, p, sx, sy);
    }
  }
}
