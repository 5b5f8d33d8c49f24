// Gauges over characters on the headless recording: what shows for which
// character, where, and in which colours; the hand-over of a sub-hit part's
// conditions to its body.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "actor/char_atari.h"
#include "core/table/number.h"
#include "field/field_objects.h"
#include "graphics/device/graphics_host.h"
#include "model/model_node.h"
#include "render/overhead_gauge.h"
#include "render/sprite_math.h"
#include "tests/render/draw_world.h"

namespace {

// A rectangle of an untextured list, in virtual units.
struct ColourBox {
  // The first corner and the colour come from a rectangle's first vertex, the second corner from
  // its fifth.
  float x0, y0, x1, y1;
  uint8_t r, g, b, a;
};

// Holds one character ready to draw with 100 of 100 HP. Each test sets the gauge or ailment fields
// it cares about, draws, and reads the result back through Boxes, HudRects or Icons, which sort
// the recorded draws by what they were drawn with.
class OverheadGaugeTest : public DrawWorldTest {
protected:
  void SetUp() override {
    DrawWorldTest::SetUp();
    // Characters come from the object pools when made with new; these
    // live in the fixture.
    enemy = &owned_.emplace();
    enemy->kind = 4;
    enemy->status.hp = 100.0f;
    enemy->status.maxHp = 100.0f;
    enemy->motion.model = nullptr;
    // Off centre on both axes, so an anchor that ignored the position or swapped its axes would
    // land elsewhere.
    enemy->SetPos(0.25f, 0.1f, 0.5f);
  }

  void Draw(CCharMgr* c) { DrawOverheadGauge(*scene, c, &identity, &identity); }

  // Where the anchor at the position lands, rounded.
  static void Anchor(const Vec4& p, int32_t* sx, int32_t* sy) {
    // Projects with the same identity matrices that Draw passes, so the expected values and the
    // gauge share one mapping. Tests that move the anchor add their offset to the position first.
    const float pos[3] = {p.x, p.y, p.z};
    float out[4];
    WorldToScreen(pos, out, &Identity(), &Identity());
    *sx = RoundToInt(out[0]);
    *sy = RoundToInt(out[1]);
  }

  std::vector<ColourBox> Boxes() const {
    std::vector<ColourBox> boxes;
    for (const RecordedDraw& d : Draws()) {
      // A 16-byte stride picks out the untextured lists, and six vertices make one rectangle of
      // two triangles. Draws of another shape are passed over, not reported.
      if (d.stride != 16 || d.vertices.size() % 6 != 0) continue;
      for (size_t i = 0; i < d.vertices.size(); i += 6) {
        const RecordedVertex& a = d.vertices[i];
        const RecordedVertex& b = d.vertices[i + 4];
        // Recorded pixels are twice the virtual units, hence the halving.
        boxes.push_back({PixelX(a.x) / 2, PixelY(a.y) / 2, PixelX(b.x) / 2, PixelY(b.y) / 2, a.r, a.g, a.b, a.a});
      }
    }
    return boxes;
  }
  // Rectangles of the battle HUD sheet in virtual units, texels in texels.
  std::vector<DrawnRect> HudRects() const {
    std::vector<DrawnRect> rects = ListRects(Sheet(kBattleHudSheet));
    for (DrawnRect& r : rects) {
      r.x0 /= 2, r.y0 /= 2, r.x1 /= 2, r.y1 /= 2;
      // Scaling by the sheet size turns the 0..1 coordinates into texels, so tests can compare
      // with whole numbers such as 176.
      r.u0 *= kIconSheet, r.v0 *= kIconSheet, r.u1 *= kIconSheet, r.v1 *= kIconSheet;
    }
    return rects;
  }
  // Condition icons drawn: their sheet slot and corners in virtual units.
  std::vector<DrawnRect> Icons() const {
    std::vector<DrawnRect> icons;
    // Draw order is kept, so icons[0] is the first one drawn. Both condition sheets count,
    // whichever of them an icon came from.
    for (const DrawnRect& s : Sprites())
      if (s.slot == game->gameTextures[kCondIconSheet] || s.slot == game->gameTextures[kCondIconSheet2])
        icons.push_back(s);
    return icons;
  }

  static const Mat44& Identity() {
    static Mat44 m = [] {
      Mat44 id{};
      id.m[0] = id.m[5] = id.m[10] = id.m[15] = 1.0f;
      return id;
    }();
    return m;
  }

  // The characters go before the program does.
  void TearDown() override {
    owned_.reset();
    DrawWorldTest::TearDown();
  }

  Mat44 identity = Identity();

private:
  // An optional delays construction until the base set-up has run, and lets TearDown destroy the
  // character at a chosen moment.
  std::optional<CCharMgr> owned_;

protected:
  // Points into owned_, so it is valid from SetUp until TearDown resets the optional.
  CCharMgr* enemy = nullptr;
};

TEST_F(OverheadGaugeTest, NothingForAFaintingOrHiddenCharacter) {
  // A status mark, an HP bar and a condition are all pending, so an empty recording can only come
  // from the HP or the position under test.
  enemy->gauge.statusA = 3;
  enemy->gauge.hpBarTimer = 20.0f;
  enemy->motion.ailments.timers[0] = 30.0f;
  struct Case {
    const char* name;
    float hp, z;
  };
  // Each case spoils one thing only: the first is in front of the camera with HP under 1, the
  // second has full HP but a negative z.
  const Case cases[] = {{"HP 0.5", 0.5f, 0.5f}, {"behind the camera", 100.0f, -0.5f}};
  for (const Case& c : cases) {
    Mark();
    enemy->status.hp = c.hp;
    enemy->SetPos(0.0f, 0.0f, c.z);
    Draw(enemy);
    EXPECT_TRUE(Draws().empty()) << c.name;
  }
  Draw(nullptr);
  EXPECT_TRUE(Draws().empty());
  // Nothing to show at all: nothing drawn either.
  enemy->status.hp = 10.0f;
  // Visible again and with enough HP, so this time the cleared gauge and ailments are the reason
  // nothing is drawn.
  enemy->SetPos(0.0f, 0.0f, 0.5f);
  enemy->gauge = GaugeState{};
  enemy->motion.ailments = AilmentState{};
  Draw(enemy);
  EXPECT_TRUE(Draws().empty());
}

TEST_F(OverheadGaugeTest, ConditionIconsAreCentredBelowTheAnchor) {
  // Any time above zero earns an icon, even 0.5, while a negative timer earns none. Timers 0 and 5
  // are therefore the two expected, in index order whatever the order they are set in.
  enemy->motion.ailments.timers[5] = 1.0f;
  enemy->motion.ailments.timers[0] = 0.5f;
  enemy->motion.ailments.timers[13] = 9.0f;  // has no icon
  enemy->motion.ailments.timers[3] = -1.0f;
  Draw(enemy);
  int32_t sx = 0, sy = 0;
  Anchor(*enemy->GetPos(), &sx, &sy);
  const std::vector<DrawnRect> icons = Icons();
  ASSERT_EQ(icons.size(), 2u);
  // Two icons of 16 units make a row of 32, which centred on the anchor runs from sx - 16 to sx +
  // 16.
  EXPECT_FLOAT_EQ(icons[0].x0, sx - 16.0f);
  EXPECT_FLOAT_EQ(icons[0].y0, sy + 5.0f);
  EXPECT_FLOAT_EQ(icons[0].x1, sx);
  EXPECT_FLOAT_EQ(icons[1].x0, sx);
  // Half a texel in from the cell's corner.
  EXPECT_NEAR(icons[1].u0, 0.25f, 0.003f) << "icon 5: second column";
  // The sheet has four columns, each 0.25 wide: 5 % 4 = 1 and 5 / 4 = 1. The tolerance absorbs the
  // half texel.
  EXPECT_NEAR(icons[1].v0, 0.25f, 0.003f) << "and second row";
}

TEST_F(OverheadGaugeTest, SubHitPartPassesConditionsToItsBody) {
  // Declared before the part, so it is destroyed after it and the part's parent pointer stays
  // valid throughout.
  CCharMgr body;
  CSubAtari part;
  part.kind = 4;
  part.status.hp = 50.0f;
  part.status.maxHp = 50.0f;
  part.SetPos(0.0f, 0.0f, 0.5f);
  part.motion.parent = &body;
  part.follow = 0;
  part.motion.ailments.timers[7] = 40.0f;
  part.motion.ailments.timers[2] = 25.0f;
  Draw(&part);
  EXPECT_EQ(body.motion.ailments.timers[7], 40.0f);
  // The hand-over is a move: the part's own timer is cleared once the body has it.
  EXPECT_EQ(part.motion.ailments.timers[7], 0.0f);
  EXPECT_EQ(body.motion.ailments.timers[2], 0.0f) << "stays on the part";
  std::vector<DrawnRect> icons = Icons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_NEAR(icons[0].u0, 0.5f, 0.003f) << "icon 2";

  // Without a body the condition stays, still without an icon.
  Mark();
  part.motion.parent = nullptr;
  part.motion.ailments.timers[7] = 40.0f;
  Draw(&part);
  EXPECT_EQ(part.motion.ailments.timers[7], 40.0f);
  // The one icon is still condition 2, whose timer was left running.
  EXPECT_EQ(Icons().size(), 1u);

  // A part that passes its hits on shows neither conditions nor HP bar.
  Mark();
  part.motion.parent = &body;
  part.follow = 1;
  part.gauge.hpBarTimer = 10.0f;
  part.gauge.statusA = 1;
  Draw(&part);
  EXPECT_TRUE(Icons().empty());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(part.motion.ailments.timers[7], 40.0f) << "not handed over";
  EXPECT_EQ(HudRects().size(), 1u) << "the status mark still shows";
}

TEST_F(OverheadGaugeTest, PartAnchorStandsOnItsFirstHitVolume) {
  CSubAtari part;
  part.kind = 4;
  part.status.hp = 50.0f;
  part.follow = 0;
  part.SetPos(0.0f, 0.0f, 0.5f);
  // The status mark is only the probe here: its corner, 16 left of and 8 above the anchor, shows
  // where the anchor went.
  part.gauge.statusA = 15;
  ModelNode node{};
  node.m_bsphere = Vec4{0, 0, 0, 0.5f};
  // Only two box numbers are non-zero, z of the first vector and w of the second, so the expected
  // 0.375 needs exactly those two.
  node.m_bbox[0] = Vec4{0, 0, 0.25f, 0};
  node.m_bbox[1] = Vec4{0, 0, 0, 0.125f};
  CharAtari entry{};
  CharAtari* list[1] = {&entry};
  part.atariList = list;
  part.atariCount = 1;
  struct Case {
    const char* name;
    ModelNode* node;
    uint32_t attr;
    float dy;
  };
  // The attribute bits choose the shape: 0x400 lifts by -0.578 of the radius, -0.289 here, and 0x1
  // by the box sum. Without a node the part's own position is used.
  const Case cases[] = {{"sphere", &node, 0x400, -0.578f * 0.5f},
                        {"box", &node, 0x1, 0.25f + 0.125f},
                        {"volume without a node", nullptr, 0, 0.0f}};
  for (const Case& c : cases) {
    Mark();
    node.m_attr = c.attr;
    entry.node = c.node;
    Draw(&part);
    int32_t sx = 0, sy = 0;
    Anchor(Vec4{0.0f, c.dy, 0.5f, 1.0f}, &sx, &sy);
    const std::vector<DrawnRect> marks = HudRects();
    ASSERT_EQ(marks.size(), 1u) << c.name;
    EXPECT_FLOAT_EQ(marks[0].x0, sx - 16.0f) << c.name;
    EXPECT_FLOAT_EQ(marks[0].y0, sy - 8.0f) << c.name;
  }
  // The list and its entry are locals declared after the part, so they are destroyed first; the
  // part must let go of them before that.
  part.atariList = nullptr;
  part.atariCount = 0;
}

TEST_F(OverheadGaugeTest, SkillChargeFillsThenBlinksWhenReady) {
  enemy->kind = 1;
  int32_t sx = 0, sy = 0;
  Anchor(*enemy->GetPos(), &sx, &sy);
  const float left = static_cast<float>(RoundToInt(static_cast<float>(sx) - 12.0f));
  const float top = static_cast<float>(sy + 4);

  enemy->gauge.skillCharge = 15.0f;
  Draw(enemy);
  std::vector<ColourBox> boxes = Boxes();
  // The frame, then two fill strips one above the other. The frame reaches one unit beyond the 24
  // x 3 bar on every side.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].x0, left - 1);
  EXPECT_EQ(boxes[0].y0, top - 1);
  EXPECT_EQ(boxes[0].x1, left + 25);
  EXPECT_EQ(boxes[0].y1, top + 4);
  for (const ColourBox& b : boxes) EXPECT_EQ(b.a, 127);
  // 24 x (1 - 15 / 240) = 22.5, laid on whole units.
  EXPECT_EQ(boxes[1].x1 - boxes[1].x0, 23.0f);
  EXPECT_EQ(boxes[1].b, 255);
  EXPECT_EQ(boxes[1].r, 127);
  EXPECT_EQ(boxes[2].r, 207);
  EXPECT_EQ(boxes[2].y0, top + 1);

  enemy->gauge.skillCharge = 240.0f;
  struct Blink {
    float clock;
    uint8_t alpha;
  };
  // Alpha is a triangle wave of 16 ticks peaking at 127. The clock is cut to whole ticks first:
  // 4.7 counts as 4, giving 127 x 4 / 8 = 63, where 4.7 itself would give 74. 24 wraps to 8, the
  // peak.
  for (const Blink& b : {Blink{0, 0}, Blink{4.7f, 63}, Blink{8, 127}, Blink{12, 63}, Blink{24, 127}}) {
    Mark();
    game->time.GameTicks = b.clock;
    Draw(enemy);
    boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].a, 255);
    EXPECT_EQ(boxes[1].g, 255);
    EXPECT_EQ(boxes[1].r, 0);
    EXPECT_EQ(boxes[1].a, b.alpha) << b.clock;
  }

  // Not a player: no charge gauge.
  Mark();
  enemy->kind = 2;
  Draw(enemy);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(OverheadGaugeTest, HpBarColourByKindAndFillByHp) {
  struct Case {
    uint32_t kind;
    uint8_t r, g, b;
  };
  // The combined kinds test precedence: bit 0x8 makes the bar red despite 0x2, and bit 0x1 turns
  // the red of 0x4 to yellow.
  const Case cases[] = {{2, 255, 255, 0}, {4, 255, 63, 63}, {0x8 | 0x2, 255, 63, 63}, {0x4 | 0x1, 255, 255, 0}};
  enemy->status.hp = 50.0f;
  enemy->gauge.hpBarTimer = 1.5f;
  int32_t sx = 0, sy = 0;
  Anchor(*enemy->GetPos(), &sx, &sy);
  for (const Case& c : cases) {
    Mark();
    enemy->kind = c.kind;
    Draw(enemy);
    const std::vector<ColourBox> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u) << c.kind;
    EXPECT_EQ(boxes[0].x0, RoundToInt(static_cast<float>(sx) - 12.0f) - 1);
    EXPECT_EQ(boxes[0].y0, sy - 1);
    EXPECT_EQ(boxes[0].x1 - boxes[0].x0, 26);
    // Half of the 24-unit bar; the frame's 26 adds one unit at each end.
    EXPECT_EQ(boxes[1].x1 - boxes[1].x0, 12) << "50 of 100";
    EXPECT_EQ(boxes[1].r, c.r);
    EXPECT_EQ(boxes[1].g, c.g);
    EXPECT_EQ(boxes[1].b, c.b);
  }
  // A player's bar is green, under its charge gauge.
  Mark();
  enemy->kind = 1;
  Draw(enemy);
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[1].b, 184);

  // Not for the boss, not once the timer is under 1, not without a maximum.
  game->currentBoss = enemy;
  Mark();
  Draw(enemy);
  EXPECT_TRUE(Boxes().empty());
  // Cleared so that the next empty result is due to the timer alone.
  game->currentBoss = nullptr;
  enemy->gauge.hpBarTimer = 0.9f;
  Draw(enemy);
  EXPECT_TRUE(Boxes().empty());
  enemy->gauge.hpBarTimer = 5.0f;
  enemy->status.maxHp = 0.5f;
  Draw(enemy);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(OverheadGaugeTest, StatusMarksTakeTheFirstThatApplies) {
  int32_t sx = 0, sy = 0;
  Anchor(*enemy->GetPos(), &sx, &sy);
  enemy->gauge.statusA = 2;
  enemy->gauge.statusC = 1;
  Draw(enemy);
  std::vector<DrawnRect> rects = HudRects();
  ASSERT_EQ(rects.size(), 1u);
  // Alpha grows with the value up to 15: 255 x 2 / 15 = 34.
  EXPECT_EQ(rects[0].a, 34);
  EXPECT_FLOAT_EQ(rects[0].x0, sx - 16.0f);
  EXPECT_FLOAT_EQ(rects[0].y0, sy - 8.0f);
  EXPECT_FLOAT_EQ(rects[0].x1, sx + 17.0f);
  EXPECT_FLOAT_EQ(rects[0].u0, 176);
  EXPECT_FLOAT_EQ(rects[0].v0, 160);
  EXPECT_FLOAT_EQ(rects[0].v1, 168);

  Mark();
  enemy->gauge.statusA = 40;
  Draw(enemy);
  ASSERT_EQ(HudRects().size(), 1u);
  EXPECT_EQ(HudRects()[0].a, 255) << "15 at most";

  // B blinks on the graphics clock.
  enemy->gauge.statusA = 0;
  enemy->gauge.statusB = 1;
  // Lit for the first 8 of every 16 whole ticks: 3.5 counts as 3 and is on, 8 is off, 23.9 counts
  // as 23, wraps to 7 and is on. In the dark half statusC, still set, does not step in.
  for (float clock : {3.5f, 8.0f, 23.9f}) {
    Mark();
    gs->AnimationClock = clock;
    Draw(enemy);
    rects = HudRects();
    const bool on = static_cast<int32_t>(clock) % 16 < 8;
    ASSERT_EQ(rects.size(), on ? 1u : 0u) << clock;
    if (on) {
      EXPECT_FLOAT_EQ(rects[0].v0, 168);
    }
  }
}

TEST_F(OverheadGaugeTest, TimedGaugeFillsAndReadsOutHundredths) {
  int32_t sx = 0, sy = 0;
  Anchor(*enemy->GetPos(), &sx, &sy);
  const float left = static_cast<float>(sx - 27), top = static_cast<float>(sy - 12);
  enemy->gauge.statusC = 1;
  struct Case {
    int32_t current, maximum, ticks;
    const char* readout;
    float fill;  // right end of the fill from the left; < 0 none
  };
  // The fill starts 2 units in and spans 50, so 10 of 40 ends at 2 + 12.5 = 14.5. Ticks run at 30
  // a second and the readout is cut, not rounded: one tick is 0.03. 3000 ticks would be 100
  // seconds and stop at 99.99. A maximum of zero draws no fill.
  const Case cases[] = {{25, 50, 30, "1.00", 27}, {10, 40, 1, "0.03", 14.5f}, {50, 50, 3000, "99.99", 52},
                        {3, 3, 5 * 3, "0.50", 52},  // 15 ticks: 50 hundredths
                        {5, 0, 0, "0.00", -1}};
  for (const Case& c : cases) {
    Mark();
    enemy->gauge.timedCurrent = c.current;
    enemy->gauge.timedMax = c.maximum;
    enemy->gauge.timedLeft = c.ticks;
    Draw(enemy);
    const std::vector<RecordedDraw> draws = Draws();
    const std::vector<DrawnRect> rects = HudRects();
    const size_t digits = std::string(c.readout).size();
    // One frame, the fill if there is one, and one rectangle per character, the point included.
    ASSERT_EQ(rects.size(), 1 + (c.fill >= 0 ? 1 : 0) + digits) << c.readout;
    EXPECT_FLOAT_EQ(rects[0].x0, left);
    EXPECT_FLOAT_EQ(rects[0].y0, top);
    EXPECT_FLOAT_EQ(rects[0].x1, left + 54);
    EXPECT_FLOAT_EQ(rects[0].u0, 48);
    EXPECT_FLOAT_EQ(rects[0].u1, 102);
    size_t first_digit = 1;
    if (c.fill >= 0) {
      // The screen edge is rounded to a whole unit, 14.5 to 15, while the texture edge keeps the
      // fraction.
      EXPECT_FLOAT_EQ(rects[1].x1, left + std::trunc(c.fill + 0.5f)) << c.readout;
      EXPECT_FLOAT_EQ(rects[1].u1, 112 + c.fill) << c.readout;
      first_digit = 2;
    }
    // Right to left from 71 past the frame's left edge.
    std::string readout;
    for (size_t i = first_digit; i < rects.size(); ++i) {
      const DrawnRect& d = rects[i];
      EXPECT_FLOAT_EQ(d.x0, left + 71 - 4.0f * static_cast<float>(i - first_digit));
      EXPECT_FLOAT_EQ(d.y0, top + 4);
      EXPECT_FLOAT_EQ(d.v0, 56);
      // Glyphs are 4 texels wide with the point after the nine, at 40, so u0 = 28 reads as 7.
      // Inserting at the front undoes the right-to-left drawing.
      readout.insert(readout.begin(), d.u0 == 40 ? '.' : static_cast<char>('0' + d.u0 / 4));
    }
    EXPECT_EQ(readout, c.readout);
  }
}

TEST_F(OverheadGaugeTest, LeavesThePixelFlagCleared) {
  GraphicsHost& host = GetGraphicsHost();
  // Turned on beforehand, so the check below shows that the draw itself cleared it.
  host.SetPixelCoordMode(true);
  enemy->gauge.statusA = 1;
  Draw(enemy);
  EXPECT_FALSE(host.IsPixelCoordMode());
  EXPECT_EQ(HudRects().size(), 1u) << "in the virtual screen";
}

}  // namespace
