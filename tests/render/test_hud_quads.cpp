// The HUD's per-tick quads read back from the scene's lists.
#include <gtest/gtest.h>

#include <utility>

#include <memory>
#include <optional>
#include <vector>

#include "actor/player.h"
#include "core/memory/mem_alloc.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "render/hud_icons.h"
#include "render/hud_quads.h"
#include "tests/actor/actor_fixture.h"
#include "ui/enemy_gauge.h"

namespace {

struct Rect {
  float x0, y0, x1, y1, u0, v0, u1, v1;
  uint8_t r, g, b, a;
};

std::vector<Rect> Rects(const SpriteVertex* v, int32_t count) {
  std::vector<Rect> out;
  for (int32_t i = 0; i + 1 < count; i += 2)
    out.push_back({v[i].x, v[i].y, v[i + 1].x, v[i + 1].y, v[i].u, v[i].v, v[i + 1].u, v[i + 1].v, v[i].r, v[i].g,
                   v[i].b, v[i].a});
  return out;
}
std::vector<Rect> Rects(const ColorVertex* v, int32_t count) {
  std::vector<Rect> out;
  for (int32_t i = 0; i + 1 < count; i += 2)
    out.push_back({v[i].x, v[i].y, v[i + 1].x, v[i + 1].y, 0, 0, 0, 0, v[i].r, v[i].g, v[i].b, v[i].a});
  return out;
}
// The rectangles whose top is y0, left to right as stored.
std::vector<Rect> Row(const std::vector<Rect>& rects, float y0) {
  std::vector<Rect> out;
  for (const Rect& r : rects)
    if (r.y0 == y0) out.push_back(r);
  return out;
}

class HudQuadsTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    leaderObject = std::make_unique<CPlayer>();
    leader = leaderObject.get();
    leader->kind = 1;
    leader->typeCode = 1;  // member 0
    leader->status.level = 60;  // no experience line unless a test asks
    leader->status.maxHp = leader->status.hp = 100.0f;
    game.ControlledCharacter = leader;
    for (int32_t i = 0; i < kSkillCount; ++i) game.skills.records[i].id = i;
  }
  void TearDown() override {
    game.ControlledCharacter = nullptr;
    leaderObject.reset();
    world.ReleaseTables();
    ActorTest::TearDown();
  }
  const HudQuads& Build() {
    BuildHudQuads(&main);
    return main.hud;
  }
  std::vector<Rect> Sheet() { return Rects(main.hud.HudSheetRects, main.hud.sheetRectCount); }

  std::unique_ptr<CPlayer> leaderObject;
  CPlayer* leader = nullptr;
};

TEST_F(HudQuadsTest, MoneyAndLevelDigitRows) {
  struct Row_ {
    uint32_t money;
    std::vector<float> moneyX;  // right to left
    int16_t level;
    std::vector<float> levelX;
    std::vector<float> levelU;
  } rows[] = {
      {0, {332}, 7, {187}, {112}},
      {9999999, {332, 324, 316, 308, 300, 292, 284}, 42, {187, 177}, {32, 64}},
      {12, {332, 324}, -3, {187}, {0}},  // a negative level shows 0
  };
  for (const Row_& r : rows) {
    main.PartyMoney = r.money;
    leader->status.level = r.level;
    Build();
    const std::vector<Rect> money = Row(Sheet(), 517);
    ASSERT_EQ(money.size(), r.moneyX.size()) << r.money;
    for (size_t i = 0; i < money.size(); ++i) {
      EXPECT_EQ(money[i].x0, r.moneyX[i]) << r.money;
      EXPECT_EQ(money[i].x1, r.moneyX[i] + 8) << r.money;
    }
    EXPECT_EQ(money[0].u0, r.money == 0 ? 80.0f : r.money == 12 ? 96.0f : 152.0f);
    std::vector<Rect> level;
    for (const Rect& d : Row(Sheet(), 482))
      if (d.x0 <= 187) level.push_back(d);
    ASSERT_EQ(level.size(), r.levelX.size()) << r.level;
    for (size_t i = 0; i < level.size(); ++i) {
      EXPECT_EQ(level[i].x0, r.levelX[i]) << r.level;
      EXPECT_EQ(level[i].u0, r.levelU[i]) << r.level;
    }
  }
  EXPECT_EQ(main.hudReady, 1);
}

TEST_F(HudQuadsTest, HpDigitsBarAndEffects) {
  struct Row_ {
    float hp, maxHp;
    uint8_t r, g, b;
    float bar;
    int32_t shimmer, band;
  } rows[] = {
      {250, 250, 255, 255, 63, 193.0f, 2, 0},
      {62, 250, 255, 0, 0, 62 * 193 / 250.0f, 0, 2},
      {125, 250, 255, 175, 0, 96.5f, 0, 0},
      {1, 1000, 255, 0, 0, 0.5f, 0, 2},  // raised from 0.193
      {0, 0, 255, 255, 63, -1.0f, 0, 0},  // no maximum: neither bar nor shimmer
  };
  for (const Row_& r : rows) {
    leader->status.hp = r.hp;
    leader->status.maxHp = r.maxHp;
    const HudQuads& q = Build();
    const std::vector<Rect> sheet = Sheet();
    const Rect* ones = nullptr;
    const Rect* bar = nullptr;
    for (const Rect& d : sheet) {
      if (d.y0 == 482 && d.x0 == 261) ones = &d;
      if (d.y0 == 501 && d.u0 == 240) bar = &d;
    }
    ASSERT_NE(ones, nullptr) << r.hp;
    EXPECT_EQ(ones->r, r.r) << r.hp;
    EXPECT_EQ(ones->g, r.g) << r.hp;
    EXPECT_EQ(ones->b, r.b) << r.hp;
    if (r.bar < 0.0f) {
      EXPECT_EQ(bar, nullptr);
    } else {
      ASSERT_NE(bar, nullptr) << r.hp;
      EXPECT_FLOAT_EQ(bar->x1 - 154.0f, r.bar) << r.hp;
    }
    EXPECT_EQ(q.glowSheetRectCount, r.shimmer) << r.hp;
    EXPECT_EQ(q.glowColorRectCount, r.band) << r.hp;
  }
}

TEST_F(HudQuadsTest, DigitRowsStopAtTheirLimit) {
  leader->status.hp = 12345.0f;  // four places at most: "2345"
  leader->status.maxHp = 20000.0f;
  std::vector<float> xs;
  for (const Rect& d : Row((Build(), Sheet()), 482))
    if (d.x0 > 187) xs.push_back(d.x0);
  EXPECT_EQ(xs, (std::vector<float>{261, 251, 241, 231}));
  EXPECT_EQ(Row(Sheet(), 482).back().u0, 32.0f);  // the thousands digit 2
}

TEST_F(HudQuadsTest, ExperienceLineStartsAtTheLevelsLowerBound) {
  ASSERT_TRUE(game.status.Allocate(1, "test"));
  game.status.records[0].charId = 1;
  game.status.records[0].expMin = 1000.0f;
  game.status.records[0].expMax = 100000.0f;
  leader->status.level = 5;
  const int32_t lo = main.GetExpForLevel(4, leader);
  const int32_t hi = main.GetExpForLevel(5, leader);
  ASSERT_GT(hi - lo, 412);  // one point is below half a unit
  for (const int32_t extra : {0, 1, (hi - lo) / 2}) {
    leader->status.experience = static_cast<float>(lo + extra);
    const HudQuads& q = Build();
    ASSERT_EQ(q.colorRect2Count, 2);
    const float width = q.HudColorRects2[1].x - 150.0f;
    // At the lower bound 0; one point is raised to 0.5 and truncated to 0.
    const float expected = extra <= 1 ? 0.0f : static_cast<float>(extra * 206 / (hi - lo));
    EXPECT_EQ(width, expected) << extra;
  }
  // Experience far outside the bounds, as a save may hold it, draws an empty
  // or a full-width line.
  for (const auto& [experience, width] : {std::pair{-1.0e10f, 0.0f}, std::pair{1.0e10f, 206.0f}}) {
    leader->status.experience = experience;
    const HudQuads& q = Build();
    ASSERT_EQ(q.colorRect2Count, 2);
    EXPECT_LE(q.HudColorRects2[1].x - 150.0f, width) << experience;
  }
  // From level 60 on there is no next level to show.
  for (const int16_t level : {int16_t{59}, int16_t{60}, int16_t{61}}) {
    leader->status.level = level;
    EXPECT_EQ(Build().colorRect2Count, level < 60 ? 2 : 0) << level;
  }
}

TEST_F(HudQuadsTest, SpFansMatchTheGaugeAndItsWholeTenths) {
  main.spGauge = 5500;
  const HudQuads& q = Build();
  const float ends[2] = {0.65973f + 3.4208503f * 5500 * 0.0001f, 0.65973f + 3.4208503f * 5 * 0.1f};
  EXPECT_NEAR(ends[0], 0.65973f + 1.881468f, 1e-5f);
  EXPECT_NEAR(ends[1], 0.65973f + 1.710425f, 1e-5f);
  const SpriteVertex* built[2] = {q.HudSheetStrips, q.HudGlowSheetStrips};
  const int32_t counts[2] = {q.sheetStripCounts[0], q.glowSheetStripCounts[0]};
  for (int i = 0; i < 2; ++i) {
    SpriteVertex expected[7]{};
    SectorFanParams p{};
    p.vertices = expected;
    p.centre_x = 805;
    p.centre_y = 464;
    p.x0 = 722;
    p.y0 = 380;
    p.x1 = 866;
    p.y1 = 524;
    p.u0 = 256;
    p.v0 = 352;
    p.u1 = 400;
    p.v1 = 496;
    p.start_angle = 0.65973f;
    p.end_angle = ends[i];
    p.direction = 1.0f;
    p.colour = 0xFFFFFF;
    const int32_t n = BuildSectorFan(p);
    ASSERT_EQ(counts[i], n) << i;
    for (int32_t k = 0; k < n; ++k) {
      EXPECT_FLOAT_EQ(built[i][k].x, expected[k].x) << i << " vertex " << k;
      EXPECT_FLOAT_EQ(built[i][k].y, expected[k].y) << i << " vertex " << k;
    }
  }
  EXPECT_EQ(q.sheetStripCounts[1], 0);
  EXPECT_EQ(q.sheetStripTotal, q.sheetStripCounts[0]);
}

TEST_F(HudQuadsTest, ExGaugeFillsInTwentyFiveSteps) {
  const struct {
    uint32_t flag;
    float top, texelTop;
    int32_t glow;
  } rows[] = {{50000, 442, 337, 0}, {99990, 425, 320, 0}, {100000, 425, 320, 2}, {0, 454, 349, 0}};
  for (const auto& r : rows) {
    game.flags.words[435] = r.flag;
    const HudQuads& q = Build();
    std::optional<Rect> ex;  // Sheet() hands back a fresh list: keep a copy
    for (const Rect& d : Sheet())
      if (d.x0 == 857) ex = d;
    ASSERT_TRUE(ex.has_value()) << r.flag;
    EXPECT_EQ(ex->y0, r.top) << r.flag;
    EXPECT_EQ(ex->v0, r.texelTop) << r.flag;
    EXPECT_EQ(ex->y1, 457.0f);
    EXPECT_EQ(q.glowSheetRectCount, r.glow + 2) << r.flag;  // the full-HP shimmer is there too
  }
}

TEST_F(HudQuadsTest, SkillSlotsIconsCostsAndPayment) {
  MemberBlock& block = main.members[0];
  SkillRecord* records = game.skills.records;
  records[10].iconNo = 12;
  records[10].spCost = 150;
  records[11].iconNo = 3;
  records[11].spCost = 5;
  records[12].iconNo = -1;  // left blank
  for (auto& s : block.skills) s.id = -1;
  block.skills[0].id = 10;
  block.skills[1].id = 11;
  block.skills[2].id = 12;
  block.shortcuts[0] = 0;   // cost 150
  block.shortcuts[1] = 1;   // cost 5
  block.shortcuts[2] = -1;  // empty
  block.shortcuts[3] = 2;   // icon -1: blank
  main.spGauge = 10000;  // 150 x 100 is more than the gauge holds
  const HudQuads& q = Build();
  const std::vector<Rect> icons = Rects(q.HudSkillIconRects, q.skillIconRectCount);
  ASSERT_EQ(icons.size(), 6u);  // three slots of backdrop and icon
  // Slot 0 (811, 440): unpayable, grey backdrop and icon.
  EXPECT_EQ(icons[0].x0, 811 - 14);
  EXPECT_EQ(icons[0].x1, 811 + 62);
  EXPECT_EQ(icons[0].r, 127);
  EXPECT_EQ(icons[1].u0, 2 * 48.0f);  // icon 12: column 2, row 1
  EXPECT_EQ(icons[1].v0, 48.0f);
  // Slot 1: payable, white.
  EXPECT_EQ(icons[3].r, 255);
  // Slot 2: empty, grey icon 99.
  EXPECT_EQ(icons[5].x0, 751);
  EXPECT_EQ(icons[5].u0, 9 * 48.0f);
  EXPECT_EQ(icons[5].v0, 9 * 48.0f);
  EXPECT_EQ(icons[5].r, 127);

  const std::vector<Rect> backs = Rects(q.HudColorRects2, q.colorRect2Count);
  ASSERT_EQ(backs.size(), 2u);
  EXPECT_EQ(backs[0].x0, 811 + 12);
  EXPECT_EQ(backs[0].x1, 811 + 36);
  EXPECT_EQ(backs[1].x0, 781 + 16);
  EXPECT_EQ(backs[1].x1, 781 + 32);
  EXPECT_EQ(backs[0].a, 127);
  const std::vector<Rect> digits = Rects(q.HudSheetRects2, q.sheetRect2Count);
  ASSERT_EQ(digits.size(), 4u);
  EXPECT_EQ(digits[0].x0, 811 + 28);
  EXPECT_EQ(digits[1].x0, 811 + 20);
  EXPECT_EQ(digits[2].x0, 811 + 12);
  EXPECT_EQ(digits[0].g, 0);  // red: cannot be paid
  EXPECT_EQ(digits[3].x0, 781 + 24);
  EXPECT_EQ(digits[3].u0, 120.0f);  // digit 5
  EXPECT_EQ(digits[3].g, 255);
}

TEST_F(HudQuadsTest, ASlotFlashGrowsFromItsPromptTimer) {
  main.members[0].shortcuts[0] = -1;
  main.keyPrompts.time[0] = 5.0f;
  main.keyPrompts.size[0] = 20.0f;
  const HudQuads& q = Build();
  EXPECT_EQ(main.keyPrompts.time[0], 4.0f);  // lowered by the tick step
  const std::vector<Rect> flash = Rects(q.HudGlowSkillIconRects, q.glowSkillIconRectCount);
  ASSERT_EQ(flash.size(), 2u);
  // d = round((10 - 4) x 0.1 x 20) = 12: the icon grows by 12 a side.
  EXPECT_EQ(flash[1].x0, 811 - 12);
  EXPECT_EQ(flash[1].x1, 811 + 48 + 12);
  EXPECT_EQ(flash[1].a, 102);  // round(4 x 0.1 x 255)
  // The prompts the game sets (4 to 7) never reach the slots.
  main.keyPrompts.time[0] = 0.0f;
  main.keyPrompts.time[4] = 9.0f;
  EXPECT_EQ(Build().glowSkillIconRectCount, 0);
}

TEST_F(HudQuadsTest, BossGaugeLayersAndStun) {
  CCharMgr boss;
  boss.status.maxHp = 1000.0f;
  game.currentBoss = &boss;
  EnemyGaugeListReset(&main.enemyGauges);
  main.enemyGauges.entries[0] = {.character = &boss, .state = 1, .shownRatio = 1.0f,
      .lastRatio = 0.0f, .holdTimer = 0.0f, .removeTimer = 0.0f, .slide = 0.0f, .rowOffset = 0.0f,
      .order = 0, .isBoss = 0u, .distSq = 0.0f};
  game.bossBarCount = 1;
  const struct {
    float hp;
    std::vector<float> lefts;
  } rows[] = {{750, {34, 420}}, {500, {34}}, {0, {}}};
  for (const auto& r : rows) {
    boss.status.hp = r.hp;
    Build();
    std::vector<Rect> layers = Row(Sheet(), 21);
    ASSERT_EQ(layers.size(), r.lefts.size()) << r.hp;
    for (size_t j = 0; j < layers.size(); ++j) {
      EXPECT_EQ(layers[j].x0, r.lefts[j]) << r.hp;
      EXPECT_EQ(layers[j].u0, 322.0f - 32.0f * static_cast<float>(j));
    }
  }
  // A boss without maximum HP has no layers and the build ends.
  boss.status.maxHp = 0.0f;
  boss.status.hp = 10.0f;
  Build();
  EXPECT_TRUE(Row(Sheet(), 21).empty());
  // Many bars stop where the list is full.
  boss.status.maxHp = boss.status.hp = 1000.0f;
  game.bossBarCount = 1000;
  Build();
  EXPECT_LE(main.hud.sheetRectCount, HudQuads::kSheetRoom);

  game.bossBarCount = 0;
  boss.motion.stunResistance = 1000;
  const struct {
    int32_t points;
    float timer;
    float width;
    float u0;
  } stuns[] = {{1, 0.0f, 1, 354}, {0, 0.0f, 0, 0}, {500, 0.0f, 115, 354}, {0, 500.0f, 115, 386}};
  for (const auto& s : stuns) {
    boss.motion.stunPoints = s.points;
    boss.motion.stunTimers[0] = s.timer;
    Build();
    const std::vector<Rect> gauge = Row(Sheet(), 32);
    ASSERT_EQ(gauge.size(), s.width > 0 ? 1u : 0u) << s.points;
    if (!gauge.empty()) {
      EXPECT_EQ(807 - gauge[0].x0, s.width) << s.points;
      EXPECT_EQ(gauge[0].u0, s.u0);
    }
  }
  game.currentBoss = nullptr;
}

TEST_F(HudQuadsTest, HiddenHudBuildsOnlyTheBossGaugeAndALeavingMemberClearsTheWord) {
  CCharMgr boss;
  boss.status.maxHp = boss.status.hp = 100.0f;
  game.currentBoss = &boss;
  EnemyGaugeListReset(&main.enemyGauges);
  main.enemyGauges.entries[0] = {.character = &boss, .state = 1, .shownRatio = 1.0f,
      .lastRatio = 0.0f, .holdTimer = 0.0f, .removeTimer = 0.0f, .slide = 0.0f, .rowOffset = 0.0f,
      .order = 0, .isBoss = 0u, .distSq = 0.0f};
  game.flags.words[521] = 1;
  const HudQuads& q = Build();
  EXPECT_EQ(main.hudReady, 1);
  EXPECT_EQ(q.sheetRectCount, 12);  // the frame and one layer
  EXPECT_EQ(q.skillIconRectCount, 0);
  game.flags.words[446] = 1;  // a time attack shows it again
  EXPECT_GT(Build().skillIconRectCount, 0);
  game.currentBoss = nullptr;

  {
    CPlayer member;
    member.kind = 1;
  }
  EXPECT_EQ(main.hudReady, 0);
}

TEST_F(HudQuadsTest, MemberBanners) {
  CPlayer second;
  second.kind = 1;
  second.typeCode = 3;
  second.status.hp = 0.0f;
  main.ActiveParty[0] = 0;
  main.ActiveParty[1] = -1;
  main.ActiveParty[2] = 2;
  game.partyChars.entries[0].character = leader;
  game.partyChars.entries[2].character = &second;
  const HudQuads& q = Build();
  ASSERT_EQ(q.HudSpriteBatches.batchCount, 4);
  const std::vector<Rect> s = Rects(q.HudSpriteBatches.sprites, q.HudSpriteBatches.spriteCount);
  EXPECT_EQ(s[0].y0, 501);
  EXPECT_EQ(s[0].x1, 128);
  EXPECT_EQ(s[2].y0, 441);  // row 2 keeps its place
  EXPECT_EQ(s[2].x1, 112);
  EXPECT_EQ(s[2].v0, 128.0f);  // kind 3's row
  EXPECT_EQ(s[2].r, 127);
  EXPECT_EQ(s[2].g, 63);  // fallen
  EXPECT_EQ(q.HudSpriteBatches.batches[1].first, 2);
  game.partyChars.entries[0].character = nullptr;
  game.partyChars.entries[2].character = nullptr;
}

}  // namespace
