/*
 * Draws the small display at a character's place on screen: condition icons, a charge bar, an HP
 * bar and one status mark or timed gauge. DrawOverheadGauge first decides what there is to show,
 * then finds an anchor in the world, projects it and passes the screen point to the drawing
 * helpers. It is not purely a drawing pass: MarkConditions moves condition timers from a part to
 * its parent body, and does so before the exits for an empty display or a rejected screen point.
 */
#include "render/overhead_gauge.h"

#include <algorithm>
#include <cmath>

#include "actor/char_atari.h"
#include "actor/char_mgr.h"
#include "core/table/number.h"
#include "field/field_objects.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/graphics_host.h"
#include "model/model_node.h"
#include "render/hud_icons.h"
#include "render/hud_rect.h"
#include "render/sprite_math.h"
#include "render/tex_mgr_y.h"
#include "shell/global.h"

namespace {

constexpr int32_t kConditions = 15;
constexpr int32_t kConditionIcons = 12;  // conditions 12 to 14 have none
// Conditions that stay on the part they were put on.
constexpr int32_t kPartConditionA = 2, kPartConditionB = 3;
constexpr uint32_t kKindPlayer = 1, kKindRedHp = 4, kKindRedHpBit = 0x8;
constexpr uint32_t kAttrSphereBounds = 0x400;
constexpr float kSphereDrop = 0.578f;

constexpr float kChargeFull = 240.0f;
// The cap times the step is 255, so the bar fades in over the first 30 units of charge and the
// alpha never exceeds a byte.
constexpr float kChargeAlphaCap = 30.0f;
constexpr float kChargeAlphaStep = 8.5f;
constexpr int32_t kBlinkPeriod = 16;
constexpr uint32_t kGreen = 0x00FF00, kChargeFill = 0x7F7FFF, kChargeLight = 0xCFCFFF;
constexpr uint32_t kHpPlayer = 0x00FFB8, kHpRed = 0xFF3F3F, kHpOther = 0xFFFF00;
constexpr float kBarWidth = 24.0f;

// Texels of the battle HUD sheet.
constexpr float kMarkA[4] = {176, 160, 209, 168};
constexpr float kMarkB[4] = {176, 168, 209, 176};
constexpr float kTimedFrame[4] = {48, 160, 102, 172};
constexpr float kTimedFill[4] = {112, 160, 114, 172};  // the right end grows with the fill
constexpr float kDigitV0 = 56, kDigitV1 = 64, kDigitW = 4, kPointU = 40;
constexpr int32_t kReadoutMax = 9999;
constexpr float kTicksToHundredths = 3.333333f;

// Positions are whole units: half up, then truncated.
float Snap(float v) { return static_cast<float>(TruncSaturated(v + 0.5f)); }

// A rectangle is two opposite corners, so vertex arrays hold twice the count given to the draw
// call.
void ColourRect(ColorVertex* pair, float x0, float y0, float x1, float y1, uint32_t rgb, uint8_t alpha) {
  const auto r = static_cast<uint8_t>(rgb >> 16), g = static_cast<uint8_t>(rgb >> 8), b = static_cast<uint8_t>(rgb);
  pair[0] = ColorVertex{r, g, b, alpha, Snap(x0), Snap(y0), DepthField(0.0f), 0};
  pair[1] = ColorVertex{r, g, b, alpha, Snap(x1), Snap(y1), DepthField(0.0f), 0};
}

// The right texel edge is passed as u1 and texels[2] is not read, which lets the timed fill end at
// a varying column.
void SheetRect(SpriteVertex* pair, float x0, float y0, float x1, float y1, const float* texels, float u1,
               uint8_t alpha) {
  SetHudRect(pair, Snap(x0), Snap(y0), Snap(x1), Snap(y1), texels[0], texels[1], u1, texels[3], 0xFFFFFF, alpha);
}

// The hand-over of a part's conditions and the icons to show: marks the
// icons and reports their count.
int32_t MarkConditions(CCharMgr& character, CSubAtari* part, bool icons[kConditionIcons]) {
  int32_t count = 0;
  float* timers = character.motion.ailments.timers;
  for (int32_t c = 0; c < kConditions; ++c) {
    // Written as a negated comparison so that a NaN timer is skipped too. Conditions without an
    // icon leave here as well, so a part never hands them over.
    if (!(timers[c] > 0.0f) || c >= kConditionIcons) continue;
    // The part's timer replaces the parent's value and is then cleared, so the condition moves
    // rather than being doubled. No icon is marked for the part; without a parent the timer simply
    // stays where it is.
    if (part != nullptr && c != kPartConditionA && c != kPartConditionB) {
      if (CCharMgr* body = character.motion.parent) {
        body->motion.ailments.timers[c] = timers[c];
        timers[c] = 0.0f;
      }
      continue;
    }
    if (!icons[c]) ++count;
    icons[c] = true;
  }
  return count;
}

// The anchor of a part stands on its first hit volume: below the centre of
// a sphere-bounded volume, else on top of its box. Read under the lock the
// contact pool is written under.
void CorrectPartAnchor(CGame& game, CCharMgr& part, Vec4& anchor) {
  if (part.atariCount < 1 || part.atariList == nullptr) return;
  game.contactLock.ReadLock();
  // Missing entries are handled by tests rather than returns, so that every path from here reaches
  // the unlock.
  const CharAtari* entry = part.atariList[0];
  const ModelNode* node = entry != nullptr ? entry->node : nullptr;
  if (node != nullptr) {
    if ((node->m_attr & kAttrSphereBounds) != 0)
      anchor.y -= kSphereDrop * node->m_bsphere.w;
    else
      anchor.y += node->m_bbox[0].z + node->m_bbox[1].w;
  }
  game.contactLock.ReadUnlock();
}

void DrawCharge(CTexMgr_Y& tex, const CGame& game, float sx, float sy, float q) {
  // The backing starts one unit above this top, at the row where the HP bar's backing ends, so the
  // two bars stack without a gap.
  const auto left = static_cast<float>(RoundToInt(sx - 12.0f)), top = static_cast<float>(RoundToInt(sy + 4.0f));
  ColorVertex rects[6];
  if (q >= kChargeFull) {
    // Ready: a box blinking green on a triangle wave of 16 frames.
    const int32_t phase = TruncSaturated(game.time.GameTicks) % kBlinkPeriod;
    // Phase 0 gives 0, phase 4 gives 63, phase 8 gives the peak of 127, and phase 12 is back at
    // 63. Multiplying before the integer division keeps the steps in between.
    const auto blink = static_cast<uint8_t>((8 - std::abs(phase - 8)) * 127 / 8);
    ColourRect(rects, left - 1, top - 1, left + 25, top + 4, 0, 255);
    ColourRect(rects + 2, left - 1, top - 1, left + 25, top + 4, kGreen, blink);
    tex.DrawColorSpritesTinted(rects, 2, kPrimRectangles, 0xFFFFFFFFu);
    return;
  }
  const auto alpha = static_cast<uint8_t>(TruncSaturated(std::min(q, kChargeAlphaCap) * kChargeAlphaStep));
  // The fill shrinks towards the left as the charge grows: a charge of 60 leaves 18 of the 24
  // units, and at 240 the blinking box takes over.
  const float right = left + kBarWidth * (1.0f - q / kChargeFull);
  ColourRect(rects, left - 1, top - 1, left + 25, top + 4, 0, alpha);
  ColourRect(rects + 2, left, top, right, top + 3, kChargeFill, alpha);
  // A lighter strip on the middle one of the fill's three rows, listed after the fill it lies on.
  ColourRect(rects + 4, left, top + 1, right, top + 2, kChargeLight, alpha);
  tex.DrawColorSpritesTinted(rects, 3, kPrimRectangles, 0xFFFFFFFFu);
}

void DrawHpBar(CTexMgr_Y& tex, const CCharMgr& character, float hp, float maxHp, float sx, float sy) {
  const uint32_t kind = character.kind;
  const uint32_t colour =
      kind == kKindPlayer ? kHpPlayer : (kind == kKindRedHp || (kind & kKindRedHpBit) != 0 ? kHpRed : kHpOther);
  // The caller lets only a maximum of at least 1 through, so the division is defined. With 50 of
  // 200 HP the bar is 6 units wide.
  const float w = hp * kBarWidth / maxHp;
  const auto left = static_cast<float>(RoundToInt(sx - 12.0f) - 1), top = static_cast<float>(RoundToInt(sy) - 1);
  ColorVertex rects[4];
  ColourRect(rects, left, top, left + 26, top + 4, 0, 255);
  ColourRect(rects + 2, left + 1, top + 1, left + 1 + w, top + 3, colour, 255);
  tex.DrawColorSpritesTinted(rects, 2, kPrimRectangles, 0xFFFFFFFFu);
}

// The timed gauge: frame, fill, and the time left in hundredths of a
// second, in one list.
void DrawTimedGauge(CTexMgr_Y& tex, TexSlot sheet, const GaugeState& g, float sx, float sy, uint32_t tint) {
  const auto left = static_cast<float>(RoundToInt(sx) - 27), top = static_cast<float>(RoundToInt(sy) - 12);
  // Room for ten rectangles. The readout limit of 9999 allows four digits and the point, so with
  // frame and fill at most seven are used.
  SpriteVertex rects[2 * 10];
  int32_t n = 0;
  SheetRect(rects + 2 * n++, left, top, left + 54, top + 12, kTimedFrame, kTimedFrame[2], 255);
  // A gauge without a maximum has nothing to fill.
  if (g.timedMax > 0) {
    // Screen width and texel width grow together, so the fill is uncovered rather than stretched:
    // at half, f is 25, and 27 units show texels 112 to 139.
    const float f = 50.0f * static_cast<float>(g.timedCurrent) / static_cast<float>(g.timedMax);
    SheetRect(rects + 2 * n++, left, top, left + 2 + f, top + 12, kTimedFill, kTimedFill[2] + f, 255);
  }
  // Thirty ticks make one second: 150 ticks become 500, shown as 5.00. The clamp also turns a
  // negative time into zero.
  const int32_t value =
      std::clamp(RoundToInt(static_cast<float>(g.timedLeft) * kTicksToHundredths), 0, kReadoutMax);
  // Right to left: hundredths, tenths, the point, then the whole seconds,
  // at least one digit of them.
  float x = static_cast<float>(RoundToInt(left + 71.0f));
  const auto y = static_cast<float>(RoundToInt(top + 4.0f));
  int32_t rest = value;
  // Four positions are always written, which gives short times their zeros: a value of 5 yields 5,
  // 0, the point and 0, read as 0.05. Longer values go on until no digits remain.
  for (int32_t position = 0; position < 4 || rest > 0; ++position, x -= kDigitW) {
    float u0 = kPointU;
    // The point uses up no digit, so rest is left alone at that position. Digits lie side by side
    // in the sheet, four texels each: a 7 starts at column 28.
    if (position != 2) {
      u0 = static_cast<float>(rest % 10) * kDigitW;
      rest /= 10;
    }
    const float texels[4] = {u0, kDigitV0, u0 + kDigitW, kDigitV1};
    SheetRect(rects + 2 * n++, x, y, x + kDigitW, y + 8, texels, texels[2], 255);
  }
  tex.DrawSpritesTinted(sheet, rects, n, kPrimRectangles, tint);
}

void DrawStatus(CTexMgr_Y& tex, const GraphicSystem& gs, TexSlot sheet, const GaugeState& g, float sx, float sy,
                uint32_t tint) {
  const auto x = static_cast<float>(RoundToInt(sx) - 16), y = static_cast<float>(RoundToInt(sy) - 8);
  SpriteVertex mark[2];
  // At most one status is drawn, in the order A, B, C. A negative value passes the caller's test
  // for non-zero but draws nothing here.
  if (g.statusA >= 1) {
    // Fades out over the last 15 counts: 15 or more gives alpha 255, 5 gives 85.
    SheetRect(mark, x, y, x + 33, y + 8, kMarkA, kMarkA[2], static_cast<uint8_t>(std::min<int32_t>(g.statusA, 15) * 17));
    tex.DrawSpritesTinted(sheet, mark, 1, kPrimRectangles, tint);
  } else if (g.statusB >= 1) {
    // Visible for the first 8 of every 16 clock units. The return in the dark half also means that
    // C does not show through.
    if (TruncSaturated(gs.AnimationClock) % kBlinkPeriod >= 8) return;
    SheetRect(mark, x, y, x + 33, y + 8, kMarkB, kMarkB[2], 255);
    tex.DrawSpritesTinted(sheet, mark, 1, kPrimRectangles, tint);
  } else if (g.statusC >= 1) {
    DrawTimedGauge(tex, sheet, g, sx, sy, tint);
  }
}

}  // namespace

void DrawOverheadGauge(GameMain& scene, CCharMgr* character, const Mat44* camera, const Mat44* view) {
  GetGraphicsHost().SetPixelCoordMode(false);
  CGame* game = scene.game;
  if (character == nullptr || game == nullptr || game->texMgr == nullptr || game->global == nullptr) return;
  const CharStatus* status = character->GetStatus();
  const float hp = status != nullptr ? status->hp : 0.0f;
  // A character without a status counts as having 0 HP. The negated test rejects NaN as well.
  if (!(hp >= 1.0f)) return;

  const GaugeState& g = character->gauge;
  const float q = g.skillCharge;
  const bool charge = character->kind == kKindPlayer && q > 0.0f;
  // The timer is truncated first, so a remainder below 1 already hides the bar. The current boss
  // never gets one here.
  bool hpBar = TruncSaturated(g.hpBarTimer) != 0 && character != game->currentBoss;
  const bool statusShown = g.statusA != 0 || g.statusB != 0 || g.statusC != 0;

  // The downcast is made only after IsSubPart has confirmed the type.
  auto* part = character->IsSubPart() != 0 ? static_cast<CSubAtari*>(character) : nullptr;
  bool icons[kConditionIcons] = {};
  int32_t iconCount = 0;
  // Such a part shows neither HP bar nor icons, and its condition timers are not handed over
  // either.
  if (part != nullptr && part->follow == 1)
    hpBar = false;
  else
    iconCount = MarkConditions(*character, part, icons);
  if (iconCount == 0 && !charge && !hpBar && !statusShown) return;

  Vec4 anchor = *character->GetPos();
  // Elements 12 to 14 of the world matrix are the model's translation; without a model the
  // character's own position serves.
  if (const ModelNode* root = character->motion.model) anchor = Vec4{root->m_world.m[12], root->m_world.m[13], root->m_world.m[14], 1.0f};
  if (part != nullptr) CorrectPartAnchor(*game, *character, anchor);
  float screen[4] = {};
  const float pos[3] = {anchor.x, anchor.y, anchor.z};
  WorldToScreen(pos, screen, camera, view);
  if (screen[2] < 0.0f) return;
  const float sx = screen[0], sy = screen[1];

  CTexMgr_Y& tex = *game->texMgr;
  // Centres the row on the anchor at 16 units per icon: three icons start 24 units to its left.
  // Below, x advances only for icons that are drawn, so the row has no gaps.
  int32_t x = RoundToInt(sx) - 8 * iconCount;
  for (int32_t icon = 0; icon < kConditionIcons; ++icon) {
    if (!icons[icon]) continue;
    DrawSheetIcon(scene, icon, x, RoundToInt(sy) + 5, 1.0f, 1.0f, scene.hudTint, 0);
    x += 16;
  }
  if (charge) DrawCharge(tex, *game, sx, sy, q);
  const float maxHp = character->GetParam(1);
  if (hpBar && TruncSaturated(maxHp) > 0) DrawHpBar(tex, *character, hp, maxHp, sx, sy);
  if (statusShown)
    DrawStatus(tex, game->global->kernel, game->global->system_textures[kBattleHudSheet], g, sx, sy, scene.hudTint);
}
