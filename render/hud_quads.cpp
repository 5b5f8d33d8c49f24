// The battle HUD's quads, rebuilt every tick into the scene's fixed lists.
#include "render/hud_quads.h"

#include <algorithm>
#include <cstdlib>

#include "actor/char_mgr.h"
#include "core/table/number.h"
#include "field/icon_grid.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/device/graphic_system.h"
#include "render/hud_icons.h"
#include "render/vertex2d.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "ui/enemy_gauge.h"

namespace {

// The flag at kFlagExGauge holds an amount, and 100000 counts as a full gauge in PartyPanel. The
// other three are tested against zero in BuildHudQuads.
constexpr uint32_t kFlagExGauge = 435;
constexpr uint32_t kFlagTimeAttack = 446;
constexpr uint32_t kFlagMemoryBattle = 521;
constexpr uint32_t kFlagMemoryBattle2 = 522;

struct Rgb {
  uint8_t r, g, b;
};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kGrey{127, 127, 127};
constexpr Rgb kRed{255, 0, 0};

// Appends rectangles (two opposite corners each) to one list while it has
// room; a full list takes no more.
template <class Vertex, int32_t Room>
struct Appender {
  // Holding the array by reference makes Room its true length, so the check in Take cannot drift
  // from the declared size. The count is a reference too, so copies of one Appender advance the
  // same counter.
  Vertex (&list)[Room];
  int32_t& count;

  Vertex* Take() {
    // A pair goes in whole or not at all. With Room 12, a count of 10 still takes a pair and
    // becomes 12, and the next call gets null.
    if (count + 2 > Room) return nullptr;
    Vertex* v = &list[count];
    count += 2;
    return v;
  }
};
template <class Vertex, int32_t Room>
Appender<Vertex, Room> Into(Vertex (&list)[Room], int32_t& count) {
  return {list, count};
}

// A rectangle of float positions (the sheet lists).
template <int32_t Room>
bool RectF(Appender<SpriteVertex, Room> to, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
           float v1, Rgb c, uint8_t a) {
  SpriteVertex* v = to.Take();
  if (v == nullptr) return false;
  SetSpriteVertexFD(&v[0], x0, y0, 0.0f, c.r, c.g, c.b, a, u0, v0);
  SetSpriteVertexFD(&v[1], x1, y1, 0.0f, c.r, c.g, c.b, a, u1, v1);
  return true;
}

// A rectangle of whole-unit positions (the other textured lists).
template <int32_t Room>
void RectI(Appender<SpriteVertex, Room> to, int32_t x0, int32_t y0, int32_t x1, int32_t y1, float u0, float v0,
           float u1, float v1, Rgb c, uint8_t a) {
  // Positions are narrowed to 16 bits here, so callers must pass coordinates that fit int16_t.
  SpriteVertex* v = to.Take();
  if (v == nullptr) return;
  SetSpriteVertex(&v[0], static_cast<int16_t>(x0), static_cast<int16_t>(y0), 0, c.r, c.g, c.b, a, u0, v0);
  SetSpriteVertex(&v[1], static_cast<int16_t>(x1), static_cast<int16_t>(y1), 0, c.r, c.g, c.b, a, u1, v1);
}

template <int32_t Room>
void ColourRect(Appender<ColorVertex, Room> to, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Rgb c, uint8_t a) {
  ColorVertex* v = to.Take();
  if (v == nullptr) return;
  SetColorVertex(&v[0], static_cast<int16_t>(x0), static_cast<int16_t>(y0), 0, c.r, c.g, c.b, a);
  SetColorVertex(&v[1], static_cast<int16_t>(x1), static_cast<int16_t>(y1), 0, c.r, c.g, c.b, a);
}

// A number written right to left from the ones digit at x, stepping left;
// 0 gives one digit. The cell of digit d is placed by `cell`.
template <class Cell>
void DigitRow(int32_t n, float x, float step, int32_t limit, Cell cell) {
  // Negative input counts as 0. For 305 at x 261 with step 10, the 5 lands at 261, the 0 at 251
  // and the 3 at 241. Digits beyond the limit are dropped from the high end, so 12345 with limit 4
  // shows 2345.
  n = std::max(n, 0);
  for (int32_t i = 0; i < limit; ++i) {
    cell(x, n % 10);
    n /= 10;
    x -= step;
    // The test comes after the cell is drawn, which is what gives 0 its single digit.
    if (n == 0) break;
  }
}

uint8_t Scaled(int32_t pulse, int32_t a, float factor) {
  // The factors used by the callers keep the result within a byte. With a at 255, the peaks are 8
  // * 255 * 0.125 = 255 for p16, 16 * 255 * 0.03125 = 127 for p32 and 32 * 255 * 0.0234375 = 191
  // for p64.
  return static_cast<uint8_t>(static_cast<int32_t>(static_cast<float>(pulse * a) * factor));
}

// The context of one build, made on the stack by BuildHudQuads with braces, so the field order
// must match the initialiser there.
struct Build {
  GameMain& scene;
  CGame& game;
  HudQuads& q;
  int32_t a;  // the HUD alpha as a byte
  // Triangle waves over 16, 32 and 64 units of the animation clock. They run from 0 up to 8, 16
  // and 32, and Scaled turns them into glow alphas.
  int32_t p16, p32, p64;

  void PartyPanel(CCharMgr& c);
  void SkillSlots(CCharMgr& c);
  void BossGauge();
};

void Build::PartyPanel(CCharMgr& c) {
  const CGLOBAL* global = game.global;
  const int32_t message = global != nullptr ? global->system_textures[kMessageHudSheet] : -1;
  const int32_t battle = global != nullptr ? global->system_textures[kBattleHudSheet] : -1;
  const auto alpha = static_cast<uint8_t>(a);

  // Member banners with their attack-kind marks, one batch each.
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t member = scene.ActiveParty[i];
    // An empty or unknown place is skipped without closing the gap, because y depends on i and not
    // on how many banners were drawn.
    if (member < 0 || member >= kPcCount) continue;
    CCharMgr* m = game.partyChars.entries[member].character;
    if (m == nullptr) continue;
    // The rows climb from the bottom: 501, 471, 441. The first is larger and in full colour; the
    // others are 28 units high and dimmed, with a red tint once HP falls below 1.
    const int32_t y = 501 - 30 * i;
    Rgb colour = kWhite;
    int32_t bannerX1 = 128, markX0 = 115, markX1 = 147, bottom = 533;
    if (i > 0) {
      colour = m->GetStatus()->hp < 1.0f ? Rgb{127, 63, 63} : kGrey;
      bannerX1 = 112;
      markX0 = 100;
      markX1 = 128;
      bottom = y + 28;
    }
    // Type codes start at 1 and each has a 64-texel row, so type code 3 reads rows 128 to 192.
    const auto row = static_cast<float>(64 * (m->typeCode - 1));
    // Attribute 24 is the first mark, at texels 32 to 64 across; attribute 26 gives 96 to 128.
    const int32_t kindMark = m->GetAttackAttribute() - 24;
    const struct {
      int32_t slot, x0, x1;
      float u0, v0, u1, v1;
    } parts[2] = {
        {message, 0, bannerX1, 0.0f, row, 256.0f, row + 64.0f},
        {battle, markX0, markX1, static_cast<float>(32 + 32 * kindMark), 128.0f, static_cast<float>(64 + 32 * kindMark),
         160.0f},
    };
    for (const auto& part : parts) {
      // Room for the batch is checked before its vertices are appended, so no sprite is left
      // without a batch to draw it. Three members with two parts each fill the 6 batches and 12
      // vertices exactly.
      if (q.HudSpriteBatches.batchCount >= HudQuads::kBatchRoom) break;
      const int32_t first = q.HudSpriteBatches.spriteCount;
      RectI(Into(q.HudSpriteBatches.sprites, q.HudSpriteBatches.spriteCount), part.x0, y, part.x1, bottom, part.u0,
            part.v0, part.u1, part.v1, colour, alpha);
      // An unchanged count means that the sprite list was full, and a batch recorded now would
      // point past the written vertices.
      if (q.HudSpriteBatches.spriteCount == first) break;
      q.HudSpriteBatches.batches[q.HudSpriteBatches.batchCount++] = {part.slot, 2, first};
    }
  }

  // The status plate: money and level.
  auto sheet = Into(q.HudSheetRects, q.sheetRectCount);
  // This panel adds at most 21 rectangles, 42 vertices, to the sheet list. The boss gauge appends
  // to the same list afterwards, so further plates here eat into the space its layers need unless
  // kSheetRoom grows with them.
  RectF(sheet, 137, 501, 361, 533, 0, 95, 224, 127, kWhite, alpha);
  RectF(sheet, 260, 518, 276, 534, 64, 0, 79.5f, 16, kWhite, alpha);
  // The cap is applied while the value is still unsigned, so a huge amount cannot turn negative in
  // the cast. It leaves at most seven digits. Digit 3 reads texels 104 to 112.
  DigitRow(static_cast<int32_t>(std::min<uint32_t>(scene.PartyMoney, 9999999u)), 332.0f, 8.0f, 8, [&](float x, int32_t d) {
    RectF(sheet, x, 517, x + 8, 533, static_cast<float>(80 + 8 * d), 0, static_cast<float>(88 + 8 * d), 16, kWhite,
          alpha);
  });
  RectF(sheet, 155, 484, 179, 500, 0, 0, 24, 16, kWhite, alpha);
  const int32_t level = std::max<int32_t>(c.GetStatus()->level, 0);
  // Builds a digit cell for one colour, shared by the level and the HP digits. The inner lambda
  // copies the colour because the parameter is gone once the outer one returns.
  auto levelCell = [&](Rgb colour) {
    return [&, colour](float x, int32_t d) {
      RectF(sheet, x, 482, x + 16, 498, static_cast<float>(16 * d), 16, static_cast<float>(16 * d + 16), 32, colour,
            alpha);
    };
  };
  DigitRow(level, 187.0f, 10.0f, 2, levelCell(kWhite));

  // HP digits, bar and the full or low effects. A maximum of 0 has no bar.
  const auto h = static_cast<int32_t>(c.GetStatus()->hp);
  const auto mx = static_cast<int32_t>(c.GetParam(1));
  Rgb hpColour = kWhite;
  // Full is tested first, so 0 of 0 takes the full colour and not red. With a maximum of 1000, up
  // to 250 is red and up to 500 orange.
  if (h == mx)
    hpColour = {255, 255, 63};
  else if (h <= (mx >> 2))
    hpColour = kRed;
  else if (h <= (mx >> 1))
    hpColour = {255, 175, 0};
  RectF(sheet, 209, 484, 233, 500, 32, 0, 56, 16, kWhite, alpha);
  DigitRow(h, 261.0f, 10.0f, 4, levelCell(hpColour));
  if (mx > 0) {
    // The product is taken in 64 bits so that large HP cannot overflow. The whole bar is 193
    // units, so 500 of 1000 gives 96.5.
    float w = static_cast<float>(static_cast<int64_t>(h) * 193) / static_cast<float>(mx);
    // With at least 1 HP the bar keeps a sliver of half a unit, however large the maximum.
    if (h >= 1) w = std::max(w, 0.5f);
    RectF(sheet, 154, 501, 154 + w, 517, 240, 96, 254, 112, kWhite, alpha);
    if (h == mx) {
      RectF(Into(q.HudGlowSheetRects, q.glowSheetRectCount), 154, 501, static_cast<float>(154 + static_cast<int32_t>(w)),
            517, 240, 96, 254, 112, kWhite, Scaled(p64, a, 0.03125f * 0.75f));
    } else if (h <= (mx >> 2)) {
      // The warning covers the whole bar, from 154 to 154 + 193 = 347, and not just the filled
      // part.
      ColourRect(Into(q.HudGlowColorRects, q.glowColorRectCount), 154, 501, 347, 516, kRed, Scaled(p16, a, 0.125f));
    }
  }

  // The experience line towards the next level.
  if (level < 60) {
    // Level 5 runs from the bound of level 4 to the bound of level 5. Levels 0 and 1 start from
    // zero experience.
    const int32_t lo = level < 2 ? 0 : scene.GetExpForLevel(level - 1, &c);
    const int32_t hi = scene.GetExpForLevel(level, &c);
    // The experience comes from a save and the bounds from the status table:
    // their differences are taken in 64 bits, where any of them fits.
    const int64_t e = int64_t{RoundToInt(c.GetStatus()->experience)} - lo;
    const int64_t span = int64_t{hi} - lo;
    // An empty or reversed span gives 0 instead of a division by zero. With e at 50 and a span of
    // 200, f is 51.5 and the line ends at 150 + 51 = 201.
    float f = span > 0 ? static_cast<float>(e * 206) / static_cast<float>(span) : 0.0f;
    // A negative e is lifted to 0.5 as well, which the cast below cuts to 0, so the line never
    // runs left of 150.
    if (e != 0) f = std::max(f, 0.5f);
    ColourRect(Into(q.HudColorRects2, q.colorRect2Count), 150, 499, 150 + static_cast<int32_t>(f), 501, kRed, alpha);
  }

  // The skill panel's plates, the SP fans and the EX gauge.
  RectF(sheet, 894, 414, 958, 478, 80, 368, 144, 432, kWhite, alpha);
  RectF(sheet, 711, 376, 927, 536, 296, 192, 512, 352, kWhite, alpha);
  // Both fans share the geometry below and differ in list, sweep and alpha. A gauge of 10000 is
  // the full sweep of about 3.42 radians. At 4700 the plain fan covers 0.47 of it, while the
  // integer division gives the glow 4 tenths.
  const struct {
    SpriteVertex* vertices;
    int32_t* counts;
    int32_t* total;
    float sweep;
    uint8_t alpha;
  } fans[2] = {
      {q.HudSheetStrips, q.sheetStripCounts, &q.sheetStripTotal, 3.4208503f * static_cast<float>(scene.spGauge) * 0.0001f,
       alpha},
      // The glow covers whole tenths of the gauge only.
      {q.HudGlowSheetStrips, q.glowSheetStripCounts, &q.glowSheetStripTotal,
       3.4208503f * static_cast<float>(scene.spGauge / 1000) * 0.1f, Scaled(p32, a, 0.0625f * 0.5f)},
  };
  for (const auto& fan : fans) {
    // The box and its texels are both 144 by 144, so the art is drawn one to one, and a change to
    // one needs the same change to the other.
    SectorFanParams params{};
    params.vertices = fan.vertices;
    params.centre_x = 805;
    params.centre_y = 464;
    params.x0 = 722;
    params.y0 = 380;
    params.x1 = 866;
    params.y1 = 524;
    params.u0 = 256.0f;
    params.v0 = 352.0f;
    params.u1 = 400.0f;
    params.v1 = 496.0f;
    params.start_angle = 0.65973f;
    params.end_angle = 0.65973f + fan.sweep;
    params.direction = 1.0f;
    params.alpha = fan.alpha;
    params.colour = 0xFFFFFFu;
    fan.counts[0] = BuildSectorFan(params);
    // Each list holds a single fan, so the second count stays 0 and the total equals the first.
    fan.counts[1] = 0;
    *fan.total = fan.counts[0];
  }
  const uint32_t ex = game.flags.GetFlag(kFlagExGauge);
  const float f = static_cast<float>(ex) * 0.00001f;
  float top = 425.0f, texelTop = 320.0f;
  // Below full, the top edge and its texel row move together, which keeps the art unstretched. An
  // amount of 50000 gives n = 12, top 442 and texel row 337. The full gauge jumps to the complete
  // 32-unit picture.
  if (f < 0.9999f) {
    const auto n = static_cast<int32_t>(f * 25.0f);
    top = static_cast<float>(454 - n);
    texelTop = static_cast<float>(349 - n);
  }
  RectF(sheet, 857, top, 889, 457, 256, texelTop, 288, 352, kWhite, alpha);
  if (ex >= 100000)
    RectF(Into(q.HudGlowSheetRects, q.glowSheetRectCount), 857, top, 889, 457, 256, texelTop, 288, 352, kWhite,
          Scaled(p16, a, 0.125f));

  SkillSlots(c);
}

void Build::SkillSlots(CCharMgr& c) {
  // The four slots form a diamond, in the order right, bottom, left, top.
  constexpr int32_t kSlotX[4] = {811, 781, 751, 781};
  constexpr int32_t kSlotY[4] = {440, 470, 440, 410};
  constexpr int32_t kEmptyIcon = 99;
  const auto alpha = static_cast<uint8_t>(a);
  const int32_t member = GetPartyMemberIndex(static_cast<uint32_t>(c.typeCode));
  // A character outside the party table has no block, and all four slots are then drawn as empty.
  const MemberBlock* own = member >= 0 && member < kPartyMemberCount ? &scene.members[member] : nullptr;
  auto icons = Into(q.HudSkillIconRects, q.skillIconRectCount);
  // Adds the backdrop first and the icon over it, both enlarged about the same centre by grow. Two
  // pairs for each of four slots come to 16 vertices, which is exactly the room of either icon
  // list.
  auto slotPair = [&](auto list, int32_t x, int32_t y, int32_t grow, float u, float v, Rgb colour, uint8_t al) {
    // The backdrop: 1.6 times the slot, about its centre.
    const float side = 1.6f * static_cast<float>(48 + 2 * grow);
    const float cx = static_cast<float>(x) + 24.0f, cy = static_cast<float>(y) + 24.0f;
    RectI(list, RoundToInt(cx - side * 0.5f), RoundToInt(cy - side * 0.5f), RoundToInt(cx + side * 0.5f),
          RoundToInt(cy + side * 0.5f), 448, 448, 512, 512, colour, al);
    RectI(list, x - grow, y - grow, x + 48 + grow, y + 48 + grow, u, v, u + 48.0f, v + 48.0f, colour, al);
  };

  for (int32_t k = 0; k < 4; ++k) {
    const int32_t x = kSlotX[k], y = kSlotY[k];
    const int16_t entry = own != nullptr ? own->shortcuts[k] : -1;
    int32_t iconNo = kEmptyIcon;
    Rgb colour = kGrey;
    // An empty slot keeps the initial icon number, so its flash below still has a picture to draw.
    if (entry == -1) {
      float u, v;
      GetIconGridPos10(kEmptyIcon, &u, &v);
      slotPair(icons, x, y, 0, u, v, kGrey, alpha);
    } else {
      // Leaving the loop pass here, or on the next check, skips the flash too, so the slot's
      // prompt timer does not run down on this build.
      if (member < 0 || member > 5 || entry < 0 || entry > 12) continue;
      const SkillRecord* skill = scene.FindSkill(scene.ResolveSkillId(scene.members[member].skills[entry]));
      if (skill == nullptr || skill->iconNo < 0) continue;
      iconNo = skill->iconNo;
      const int32_t cost = scene.GetSlotSkillCost(member, entry);
      const bool pay = c.CanPaySkill(skill) != 0;
      colour = pay ? kWhite : kGrey;
      float u, v;
      GetIconGridPos10(iconNo, &u, &v);
      slotPair(icons, x, y, 0, u, v, colour, alpha);
      // A cost above 99 needs three 8-unit digits, so the backdrop widens from 16 to 24 units and
      // the ones digit moves from x + 24 to x + 28. Either way the number fills its backdrop from
      // edge to edge.
      const bool wide = cost > 99;
      ColourRect(Into(q.HudColorRects2, q.colorRect2Count), x + (wide ? 12 : 16), y + 32, x + (wide ? 36 : 32), y + 46,
                 Rgb{0, 0, 0}, static_cast<uint8_t>(a / 2));
      const Rgb digits = pay ? kWhite : kRed;
      auto costs = Into(q.HudSheetRects2, q.sheetRect2Count);
      DigitRow(cost, static_cast<float>(x + (wide ? 28 : 24)), 8.0f, wide ? 3 : 2, [&](float dx, int32_t d) {
        RectI(costs, static_cast<int32_t>(dx), y + 32, static_cast<int32_t>(dx) + 8, y + 48,
              static_cast<float>(80 + 8 * d), 0, static_cast<float>(88 + 8 * d), 16, digits, alpha);
      });
    }
    // The slot's flash: the key-prompt timer and size of the slot's index.
    float& timer = scene.keyPrompts.time[k];
    if (timer > 0.0f) {
      // The build itself runs the timer down, so calling it twice in a tick would make the flash
      // twice as fast.
      timer = std::max(0.0f, timer - static_cast<float>(GetFrameStep()));
      // The flash grows as it fades. With the timer at 4, size 10 and a at 255, it is 6 units
      // larger on each side at alpha 102. The clamp below matters for timers above 10, which would
      // exceed a byte.
      const int32_t grow = RoundToInt((10.0f - timer) * 0.1f * scene.keyPrompts.size[k]);
      float u, v;
      GetIconGridPos10(iconNo, &u, &v);
      const auto flashAlpha = static_cast<uint8_t>(std::clamp(RoundToInt(timer * 0.1f * static_cast<float>(a)), 0, 255));
      slotPair(Into(q.HudGlowSkillIconRects, q.glowSkillIconRectCount), x, y, grow, u, v, kWhite, flashAlpha);
    }
  }
}

void Build::BossGauge() {
  CCharMgr* boss = game.currentBoss;
  if (boss == nullptr) return;
  const EnemyGaugeEntry* e = EnemyGaugeListFindNth(&scene.enemyGauges, boss, 0, 1);
  if (e == nullptr) return;
  const auto alpha = static_cast<uint8_t>(a);
  auto sheet = Into(q.HudSheetRects, q.sheetRectCount);
  // Five pieces make the frame, each starting where the last one ends, from 16 to 961. They take
  // 10 vertices of the shared sheet list.
  RectF(sheet, 16, 16, 40, 48, 0, 64, 24, 95.4f, kWhite, alpha);
  RectF(sheet, 40, 16, 563, 48, 24, 64, 64, 95.4f, kWhite, alpha);
  RectF(sheet, 563, 16, 579, 48, 64, 64, 80, 95.4f, kWhite, alpha);
  RectF(sheet, 579, 16, 801, 48, 80, 64, 126, 95.4f, kWhite, alpha);
  RectF(sheet, 801, 16, 961, 48, 128.3f, 288, 288.3f, 319.4f, kWhite, alpha);

  // One layer per bar, each over the one below; a boss without maximum HP
  // has none, and the layers stop where the list has no room.
  const float maxHp = boss->GetParam(1);
  if (e->shownRatio > 0.0f && maxHp > 0.0f) {
    // The HP is spread over bossBarCount + 1 bars. With a count of 2 and half the HP, b is 1.5: a
    // full layer, then one of 0.5 over it, 387 units wide and starting at 420.
    float b = static_cast<float>(game.bossBarCount + 1) * (boss->GetParam(2) / maxHp);
    // Two vertices stay free for the stun gauge.
    for (int32_t j = 0; b > 0.0f && q.sheetRectCount + 4 <= HudQuads::kSheetRoom; ++j, b -= 1.0f) {
      // Bars are anchored at the right edge, 807, and shrink towards it; the smallest remainder
      // still shows one unit. At exactly 1 the formula also gives 34, so the two branches meet.
      const float left =
          b > 1.0f ? 34.0f : static_cast<float>(807 - std::max(1, static_cast<int32_t>(b * 773.0f + 0.5f)));
      RectF(sheet, left, 21, 807, 37, static_cast<float>(322 - 32 * j), 496, 349.99f - static_cast<float>(32 * j),
            511.99f, kWhite, alpha);
    }
  }

  const float timer = boss->motion.stunTimers[0];
  // While the stun timer runs, the gauge shows the time left instead of the collected points, and
  // u0 below picks another strip of the sheet.
  const int32_t s = timer > 0.0f ? static_cast<int32_t>(timer) : boss->motion.stunPoints;
  const int32_t threshold = boss->motion.stunResistance;
  // A threshold of 0 means no stun gauge, and leaving here keeps the division below defined.
  if (threshold == 0) return;
  int32_t g = s * 231 / threshold;
  // Integer division can lose a small value: 1 of 1000 gives 0 and is raised to one unit, while a
  // true 0 draws nothing. For comparison, 40 of 100 gives 92 units.
  if (g == 0) {
    if (s <= 0) return;
    g = 1;
  }
  const float u0 = timer > 0.0f ? 386.0f : 354.0f;
  RectF(sheet, static_cast<float>(807 - g), 32, 807, 48, u0, 496, u0 + 24.0f, 512, kWhite, alpha);
}

}  // namespace

void BuildHudQuads(GameMain* scene) {
  if (scene == nullptr || scene->game == nullptr) return;
  CGame& game = *scene->game;
  HudQuads& q = scene->hud;
  // All counts are cleared before anything is decided, so a hidden HUD or a missing boss leaves
  // empty lists and not the last tick's quads.
  q.HudSpriteBatches.spriteCount = q.HudSpriteBatches.batchCount = 0;
  q.colorRectCount = q.glowColorRectCount = q.sheetRectCount = 0;
  q.glowSheetRectCount = q.skillIconRectCount = q.glowSkillIconRectCount = q.colorRect2Count = 0;
  q.sheetRect2Count = q.glowSheetRect2Count = q.glowColorRect2Count = 0;
  q.sheetStripCounts[0] = q.sheetStripCounts[1] = q.sheetStripTotal = 0;
  q.glowSheetStripCounts[0] = q.glowSheetStripCounts[1] = q.glowSheetStripTotal = 0;

  // Without a kernel the clock stands at 0 and the pulses hold still at 7, 15 and 31.
  const float clock = game.kernel != nullptr ? game.kernel->AnimationClock : 0.0f;
  const auto t = static_cast<int32_t>(clock);
  Build build{*scene,
              game,
              q,
              std::clamp(RoundToInt(scene->hudAlpha * 255.0f), 0, 255),
              std::abs((t & 15) - 7),
              std::abs((t & 31) - 15),
              std::abs((t & 63) - 31)};
  // Either memory-battle flag hides the party panel, but a time attack shows it regardless.
  const bool shown = (game.flags.GetFlag(kFlagMemoryBattle) == 0 && game.flags.GetFlag(kFlagMemoryBattle2) == 0) ||
                     game.flags.GetFlag(kFlagTimeAttack) != 0;
  if (shown && game.ControlledCharacter != nullptr) build.PartyPanel(*game.ControlledCharacter);
  // This stands outside the test above, so the boss gauge also appears while the party panel is
  // hidden.
  build.BossGauge();
  // Set last, once the lists are complete, and also when they came out empty.
  scene->hudReady = 1;
}
