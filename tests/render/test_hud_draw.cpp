// The in-game HUD on the headless recording: the quad lists in their order
// and states, the gauges layer, the fast-forward arrows and the countdown.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actor/char_mgr.h"
#include "graphics/device/graphics_host.h"
#include "render/hud_draw.h"
#include "render/hud_icons.h"
#include "render/hud_quads.h"
#include "render/vertex2d.h"
#include "tests/render/draw_world.h"
#include "tests/support/render_state_log.h"
#include "input/touch_gesture.h"
#include "platform/os.h"
#include "ui/enemy_gauge.h"
#include "ui/hud_frame.h"

namespace {

class HudDrawTest : public DrawWorldTest {
protected:
  void SetUp() override {
    DrawWorldTest::SetUp();
    scene->hudAlpha = 1.0f;
    scene->hudTint = 0xFFFFFFFFu;
    game->minimapMode = 4;  // the panel keeps out of the way
    for (Mat44& block : scene->camera.blocks) block.SetIdentity();
    EnemyGaugeListReset(&scene->enemyGauges);
    states.Attach(*gs);
  }
  void TearDown() override {
    states.Detach();
    DrawWorldTest::TearDown();
  }
  static void Rect(SpriteVertex* v, int32_t& count, int16_t x) {
    SetSpriteVertex(&v[count], x, 10, 0, 255, 255, 255, 255, 0, 0);
    SetSpriteVertex(&v[count + 1], static_cast<int16_t>(x + 10), 20, 0, 255, 255, 255, 255, 8, 8);
    count += 2;
  }
  static void Rect(ColorVertex* v, int32_t& count, int16_t x) {
    SetColorVertex(&v[count], x, 10, 0, 255, 255, 255, 255);
    SetColorVertex(&v[count + 1], static_cast<int16_t>(x + 10), 20, 0, 255, 255, 255, 255);
    count += 2;
  }
  size_t DrawCount() {
    Mark();
    DrawHud(game, 0, scene.get());
    return Draws().size();
  }

  RenderStateLog states;
};

TEST_F(HudDrawTest, ListsInTheirOrderBlendsAndCulling) {
  HudQuads& q = scene->hud;
  const int32_t banner = Sheet(kBattleHudSheet);  // any sheet the fixture made
  Rect(q.HudSpriteBatches.sprites, q.HudSpriteBatches.spriteCount, 0);
  q.HudSpriteBatches.batches[0] = {banner, 2, 0};
  q.HudSpriteBatches.batchCount = 1;
  Rect(q.HudGlowColorRects, q.glowColorRectCount, 10);
  Rect(q.HudSheetRects, q.sheetRectCount, 20);
  for (int32_t i = 0; i < 3; ++i) SetSpriteVertex(&q.HudSheetStrips[i], static_cast<int16_t>(30 + i), 5, 0, 255, 255, 255, 255, 0, 0);
  q.sheetStripCounts[0] = q.sheetStripTotal = 3;
  Rect(q.HudGlowSheetRects, q.glowSheetRectCount, 40);
  Rect(q.HudSkillIconRects, q.skillIconRectCount, 50);
  Rect(q.HudColorRects2, q.colorRect2Count, 60);
  Rect(q.HudSheetRects2, q.sheetRect2Count, 70);
  gs->SetRenderState(2, 1, 15);  // an alpha test in force before
  states.sent.clear();
  Mark();
  EXPECT_EQ(DrawHud(game, 0, scene.get()), 1);

  const std::vector<RecordedDraw> draws = Draws();
  const int32_t battle = Sheet(kBattleHudSheet), skills = Sheet(kSkillIconSheet);
  // Banner, warning band, sheet, fan, glow sheet, skill icons, colour 2,
  // sheet 2, then the always-drawn plate.
  const std::vector<int32_t> slots = {banner, -1, battle, battle, battle, skills, -1, battle, battle};
  ASSERT_GE(draws.size(), slots.size());
  for (size_t i = 0; i < slots.size(); ++i) {
    if (slots[i] >= 0) { EXPECT_EQ(draws[i].slot, slots[i]) << i; }
  }
  EXPECT_EQ(draws[3].count, 3u);  // one fan triangle

  // The HUD's own state changes, in order (the untextured submits and the
  // sprite submits send none of their own).
  const std::vector<CueRenderState> expected = {
      {3, 1, 0},  {5, 0, 0}, {9, 0, 0}, {7, 0, 0},                              // layer 2 begins
      {0, 1, 0},  {2, 0, 0}, {2, 1, 15}, {0, 0, 0},                             // the warning band
      {6, 1, 0},  {6, 0, 0},                                                    // the fan
      {0, 1, 0},  {2, 0, 0}, {2, 1, 15}, {0, 0, 0},                             // the glows (no glow fan)
      {0, 1, 0},  {0, 0, 0},                                                    // the skill flashes
      {0, 1, 0},  {2, 0, 0}, {2, 1, 15}, {0, 0, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 15}, {0, 0, 0},
      {3, 1, 0},
  };
  ASSERT_GE(states.sent.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(states.sent[i].state, expected[i].state) << i;
    EXPECT_EQ(states.sent[i].value1, expected[i].value1) << i;
    EXPECT_EQ(states.sent[i].value2, expected[i].value2) << i;
  }
  // Drawn twice (two frames of one tick), the lists keep their own colours.
  const uint8_t before = q.HudSheetRects[0].r;
  scene->hudTint = 0xFF7F7F7Fu;
  DrawHud(game, 0, scene.get());
  DrawHud(game, 0, scene.get());
  EXPECT_EQ(q.HudSheetRects[0].r, before);
}

TEST_F(HudDrawTest, GaugesHideWithTheHudBitAndTheBossIsDrawnOnce) {
  CCharMgr boss;
  boss.kind = 4;
  boss.status.hp = boss.status.maxHp = 100.0f;
  boss.motion.position = {0.0f, 0.0f, 0.5f, 1.0f};
  boss.gauge.statusA = 1;  // a status mark shows over the boss too
  const size_t none = DrawCount();
  scene->enemyGauges.entries[0] = {.character = &boss, .state = 1, .shownRatio = 1.0f,
      .lastRatio = 0.0f, .holdTimer = 0.0f, .removeTimer = 0.0f, .slide = 0.0f, .rowOffset = 0.0f,
      .order = 0, .isBoss = 0u, .distSq = 0.0f};
  const size_t listed = DrawCount();
  ASSERT_GT(listed, none);
  game->currentBoss = &boss;
  EXPECT_EQ(DrawCount(), listed);  // in the list: not again as the boss
  EnemyGaugeListReset(&scene->enemyGauges);
  EXPECT_EQ(DrawCount(), listed);  // the boss alone still gets its gauge
  game->EventStateBits = 0x10;
  EXPECT_EQ(DrawCount(), none);
  game->EventStateBits = 0;
  game->currentBoss = nullptr;
}

TEST_F(HudDrawTest, FastForwardArrowsByHoldAndMaximum) {
  scene->cinemaLevel = 1.0f;
  const size_t bars = DrawCount();
  const struct {
    int8_t hold;
    uint8_t maximum;
    uint32_t indices;  // 0: no arrow draw
  } rows[] = {{44, 0, 0}, {45, 0, 3}, {90, 0, 6}, {0, 1, 9}};
  for (const auto& r : rows) {
    scene->ffHold = r.hold;
    scene->ffMaxByte = r.maximum;
    Mark();
    DrawHud(game, 0, scene.get());
    const std::vector<RecordedDraw> draws = Draws();
    if (r.indices == 0) {
      EXPECT_EQ(draws.size(), bars) << int{r.hold};
      continue;
    }
    ASSERT_EQ(draws.size(), bars + 1) << int{r.hold};
    EXPECT_EQ(draws.back().count, r.indices) << int{r.hold};
  }
  scene->cinemaLevel = 0.0f;
  scene->ffHold = 0;
  scene->ffMaxByte = 0;
}

TEST_F(HudDrawTest, CountdownText) {
  const struct {
    int32_t ticks;
    const char* text;
  } rows[] = {{1799, "00:59:957"}, {200000, "99:06:660"}, {0, "00:00:000"}, {-5, "00:00:000"}};
  for (const auto& r : rows) {
    char text[16];
    FormatCountdown(text, r.ticks);
    EXPECT_STREQ(text, r.text) << r.ticks;
  }
  scene->timerMode = 2;
  game->flags.words[447] = 1799;
  const size_t with = DrawCount();
  scene->timerMode = 0;
  EXPECT_GT(with, DrawCount());
  game->flags.words[447] = 0;
}

// The timers show the timed battle's flags that "TimeAtkStart" sets and the
// tick counts: the countdown flag 447, and with the boss rush (flag 544) its
// total (flag 545) under the battle's time.
TEST_F(HudDrawTest, TheTimersShowTheTimedBattlesFlags) {
  const auto glyphs = [this] {
    DrawCount();
    std::vector<float> u;
    for (const DrawnRect& r : ListRects(Sheet(kAsciiDigitSheet))) u.push_back(r.u0);
    return u;
  };
  scene->timerMode = 2;
  const std::vector<float> none = glyphs();
  game->flags.words[447] = 1799;
  const std::vector<float> shown = glyphs();
  Mark();
  DrawSheetAsciiText(387, 1, 0.9f, 0xFFFFFFFFu, "00:59:957", nullptr, nullptr, nullptr, nullptr);
  std::vector<float> expected;
  for (const DrawnRect& r : ListRects(Sheet(kAsciiDigitSheet))) expected.push_back(r.u0);
  EXPECT_EQ(shown, expected);
  EXPECT_NE(shown, none);

  scene->timerMode = 1;
  game->flags.words[448] = 3;
  const size_t battle = glyphs().size();
  game->flags.words[544] = 1;
  game->flags.words[545] = 4000;
  EXPECT_GT(glyphs().size(), battle) << "the rush's best and total";
  scene->timerMode = 0;
  for (const uint32_t n : {447u, 448u, 544u, 545u}) game->flags.words[n] = 0;
}

TEST_F(HudDrawTest, ZoomSliderFadesAfterTheLastZoomAndPlacesItsKnob) {
  TouchGesture& gesture = global->gesture;
  EXPECT_EQ(ZoomKnobX(0.0f), 480);
  EXPECT_EQ(ZoomKnobX(0.3f), 672);
  EXPECT_EQ(ZoomKnobX(-0.2f), 368);
  const struct {
    uint32_t ago;
    int32_t alpha;  // of the body's first vertex; -1 nothing drawn
  } rows[] = {{2400, 255}, {2750, 127}, {3000, -1}, {60000, -1}};
  for (const auto& r : rows) {
    gesture.lastZoomTime = platform::TickMs() - r.ago;
    Mark();
    DrawHud(game, 0, scene.get());
    const RecordedDraw* body = nullptr;
    const std::vector<RecordedDraw> draws = Draws();
    for (const RecordedDraw& d : draws)
      if (d.stride == 16 && d.primitive == kPrimTriangleStrip && d.count == 30) body = &d;
    if (r.alpha < 0) {
      EXPECT_EQ(body, nullptr) << r.ago;
      continue;
    }
    ASSERT_NE(body, nullptr) << r.ago;
    EXPECT_NEAR(body->vertices[0].a, r.alpha, 1) << r.ago;
  }
  // The knob's white line as drawn follows the zoom input, which moves the
  // camera's tilt: on the centre tick at 0, at the red part's end at its
  // top of 0.3 and at the track's start at its bottom of -0.2, whatever the
  // leader's framing zoom.
  scene->camera.zoom = 0.9f;
  for (const auto& [zoom, x] : {std::pair{0.0f, 480.0f}, std::pair{1000.0f, 672.0f}, std::pair{-1000.0f, 368.0f}}) {
    scene->camera.ResetTilt();
    scene->camera.AdjustTilt(zoom, 0);
    gesture.lastZoomTime = platform::TickMs();
    Mark();
    DrawHud(game, 0, scene.get());
    std::vector<float> knob;
    for (const RecordedDraw& d : Draws())
      if (d.stride == 16 && d.vertices.size() == 2 && d.vertices[0].r == 255)
        for (const RecordedVertex& v : d.vertices) knob.push_back(PixelX(v.x));
    EXPECT_EQ(knob, (std::vector<float>{x, x})) << zoom;
  }
  scene->camera.zoom = 0.0f;
  scene->camera.ResetTilt();
}

TEST_F(HudDrawTest, CommandNoticeSlidesAndSitsAboveThePartyRows) {
  // The text stands at (12 + dx, top + 4) over its shadow: 24 units left of
  // its place halfway through the fade-in, 24 right halfway through the
  // fade-out.
  const struct {
    float clock;
    int32_t members;
    float top;
    uint8_t bandAlpha;
    float textX;
    uint8_t textAlpha;
  } rows[] = {{2.5f, 3, 409, 63, -12, 127},
              {67.5f, 0, 499, 63, 36, 127},
              {35.0f, 1, 469, 127, 12, 255},
              {0.0f, 2, 439, 0, -36, 0}};
  scene->commandModeNotice = 1;
  for (const auto& r : rows) {
    scene->commandModeClock = r.clock;
    for (int32_t i = 0; i < 3; ++i) scene->ActiveParty[i] = i < r.members ? i : -1;
    Mark();
    DrawHud(game, 0, scene.get());
    const RecordedDraw* band = nullptr;
    const std::vector<RecordedDraw> draws = Draws();
    for (const RecordedDraw& d : draws)
      if (d.stride == 16 && d.primitive == kPrimTriangleStrip && d.count == 6 && band == nullptr) band = &d;
    ASSERT_NE(band, nullptr) << r.clock;
    EXPECT_FLOAT_EQ(PixelY(band->vertices[1].y), r.top) << r.clock;
    EXPECT_EQ(band->vertices[0].a, r.bandAlpha) << r.clock;
    std::vector<TextQuad> text;
    for (const TextQuad& q : TextQuads())
      if (q.text == "T72") text.push_back(q);  // the attack mode's notice
    ASSERT_EQ(text.size(), 2u) << r.clock;
    EXPECT_EQ(text[0].x, r.textX + 1) << r.clock << " shadow";
    EXPECT_EQ(text[1].x, r.textX) << r.clock;
    EXPECT_EQ(text[1].y, r.top + 4) << r.clock;
    EXPECT_EQ(text[1].rgb, 0xFFFFFFu) << r.clock;
    EXPECT_EQ(text[1].alpha, r.textAlpha) << r.clock;
  }
  scene->commandModeNotice = 0;
  for (int32_t i = 0; i < 3; ++i) scene->ActiveParty[i] = -1;
}

TEST_F(HudDrawTest, TargetPanelSqueezesLongNames) {
  EXPECT_FLOAT_EQ(TargetNameWidthFactor(200), 0.76f);
  EXPECT_EQ(TargetNameWidthFactor(152), 1.0f);
  EXPECT_EQ(TargetNameWidthFactor(40), 1.0f);
  CCharMgr target;
  std::strcpy(target.displayName, "Slime");
  target.status.level = 7;
  target.status.attrs[0] = {25, 100};
  const size_t without = DrawCount();
  scene->focusObject = &target;
  EXPECT_GT(DrawCount(), without);
  scene->focusObject = nullptr;
}

TEST_F(HudDrawTest, RecordTimesAreRightAlignedByTheirMeasuredWidth) {
  // The measure agrees with what drawing advances.
  for (const char* text : {"  --:--:--", "/12:34:56", "99:06:660"}) {
    Mark();
    EXPECT_EQ(MeasureSheetAsciiText(text, 0.75f),
              DrawSheetAsciiText(0, 0, 0.75f, 0xFFFFFFFFu, text, nullptr, nullptr, nullptr, nullptr))
        << text;
  }
  EXPECT_EQ(MeasureSheetAsciiText(nullptr, 1.0f), 0);
  // Without a current time the records still draw both texts.
  scene->timerMode = 1;
  game->flags.words[447] = 0;
  game->flags.words[448] = 3;
  const size_t records = DrawCount();
  // In render pixels, two a unit: the current time "  --:--:--" at scale
  // 1.2 (28-unit glyphs) at y 24 ends where the best time at scale 0.75
  // (18-unit glyphs) at y 32 begins with its slash.
  std::vector<DrawnRect> current, best;
  for (const DrawnRect& r : ListRects(Sheet(kAsciiDigitSheet)))
    (r.y1 - r.y0 == 56 ? current : best).push_back(r);
  ASSERT_EQ(current.size(), 10u);
  ASSERT_FALSE(best.empty());
  EXPECT_EQ(current[0].y0, 48);
  EXPECT_EQ(best[0].y0, 64);
  EXPECT_EQ(best[0].y1 - best[0].y0, 36);
  EXPECT_EQ(current[0].u0, 0.0f) << "a blank";
  EXPECT_EQ(current[1].u0, 0.0f) << "a blank";
  EXPECT_EQ(best[0].x0, current[0].x0 + 2.0f * static_cast<float>(MeasureSheetAsciiText("  --:--:--", 1.2f)));
  scene->timerMode = 0;
  EXPECT_GE(records, DrawCount() + 2);
}

TEST_F(HudDrawTest, HudFrameMirrorsSwappedCornersAndCapsItsCorners) {
  const int32_t sheet = tex->Create("t_ifwin", 256, 128, nullptr, nullptr, 0, 0);
  game->gameTextures[kWindowFrameSheet] = sheet;
  const struct {
    int32_t kind, x0, y0, x1, y1;
    float left, top, cornerRight, cornerBottom, u0, v0;
  } rows[] = {
      // Right to left: mirrored across, the corner's texels from the right.
      {1, 100, 20, 10, 100, 10, 20, 26, 36, 144.0f / 256, 16.0f / 128},
      // Corners capped at half the rectangle: 20 across, 15 down.
      {0, 0, 0, 40, 30, 0, 0, 20, 15, 0.0f, 0.0f},
  };
  for (const auto& r : rows) {
    PushHiResLayout();
    GetGraphicsHost().SetPixelCoordMode(true);
    Mark();
    DrawHudFrame(scene.get(), r.kind, r.x0, r.y0, r.x1, r.y1, 1.0f, 0xFFFFFFFFu);
    GetGraphicsHost().SetPixelCoordMode(false);
    PopHiResLayout();
    const std::vector<DrawnRect> rects = ListRects(sheet);
    const DrawnRect* corner = nullptr;
    for (const DrawnRect& d : rects)
      if (d.x0 == r.left && d.y0 == r.top) corner = &d;
    ASSERT_NE(corner, nullptr) << r.kind;
    EXPECT_EQ(corner->x1, r.cornerRight) << r.kind;
    EXPECT_EQ(corner->y1, r.cornerBottom) << r.kind;
    EXPECT_FLOAT_EQ(corner->u0, r.u0) << r.kind;
    EXPECT_FLOAT_EQ(corner->v0, r.v0) << r.kind;
  }
}

TEST_F(HudDrawTest, PartyGaugesFollowTheMemoryBattleAndTimeAttackWords) {
  CCharMgr member;
  member.kind = 1;
  member.typeCode = 1;
  member.status.hp = member.status.maxHp = 100.0f;
  member.motion.position = {0.0f, 0.0f, 0.5f, 1.0f};
  member.gauge.statusA = 1;
  game->partyChars.entries[0].character = &member;
  const size_t shown = DrawCount();
  game->flags.words[521] = 1;
  const size_t memory = DrawCount();
  EXPECT_LT(memory, shown);
  game->flags.words[446] = 1;  // a time attack shows them again, with its two record times
  EXPECT_EQ(DrawCount(), shown + 2);
  game->flags.words[521] = game->flags.words[446] = 0;
  game->partyChars.entries[0].character = nullptr;
}

TEST_F(HudDrawTest, QuickItemIconOnlyForAnObtainedItemOnTheTwoSheets) {
  std::vector<ItemRecord> records(kItemRecordCount);
  game->items.records = records.data();
  records[5].iconNo = 300;  // sheet 1, cell 44
  records[6].iconNo = 600;  // no such sheet
  scene->obtained.Set(5);
  scene->obtained.Set(6);
  auto iconDraws = [&](int16_t held) {
    scene->ActiveFieldItem = held;
    Mark();
    DrawHud(game, 0, scene.get());
    size_t n = 0;
    for (const RecordedDraw& d : Draws())
      if (d.slot == Sheet(kItemIconSheet2) || d.slot == Sheet(kItemIconSheet)) ++n;
    return n;
  };
  EXPECT_EQ(iconDraws(5), 1u);
  EXPECT_EQ(iconDraws(6), 0u);
  EXPECT_EQ(iconDraws(7), 0u);  // never obtained
  EXPECT_EQ(iconDraws(-1), 0u);
  game->flags.words[521] = 1;  // the memory battle hides the slot
  EXPECT_EQ(iconDraws(5), 0u);
  game->flags.words[521] = 0;
  scene->ActiveFieldItem = -1;
  game->items.records = nullptr;
}

}  // namespace
