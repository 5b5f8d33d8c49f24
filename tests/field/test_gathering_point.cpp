// Gathering points: one item a hit until the stock is used up, rare finds,
// the record taken at the first update, stock kept in a flag, regrowth and
// the marks on the point's map marker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actor/char_light.h"
#include "actor/map_markers.h"
#include "actor/player.h"
#include "core/table/item_table.h"
#include "model/model_release.h"
#include "model/node_anim.h"
#include "platform/crt.h"
#include "shell/system_data.h"
#include "tests/field/field_object_scene.h"
#include "tests/model/track_builder.h"
#include "tests/support/model_nodes.h"

namespace {

// Exercises gathering points along two routes. Standing fills a point's fields by hand, while Row
// and Loaded write a table record and let the point's first Update read it. Hits go in through
// AddHP, and the items they yield are read from the drop queue, which Items empties on each call.
// A point whose record names a flag also keeps its stock there, so loading a second point from the
// same row acts as a return to the map.
constexpr int32_t kFlag = 910;
constexpr int16_t kNormal = 5;
constexpr int16_t kRare = 6;

class GatheringPointTest : public FieldObjectScene {
protected:
  void SetUp() override {
    FieldObjectScene::SetUp();
    for (const char* a : {"ANI_WAIT", "ANI_DAMAGE", "ANI_DEAD2", "ANI_RESURRECT"}) kind_->Anim(a);
    OpenDropQueue();
    // With 289 rows the valid group numbers run from 0 to 288.
    ASSERT_TRUE(game.itemPts.Allocate(289, "ItemPt"));
    // A fixed seed makes the rare finds and stock draws repeat from run to run.
    crt::srand(11);
  }
  void TearDown() override {
    CloseDropQueue();
    game.itemPts.Release();
    FieldObjectScene::TearDown();
  }
  // A standing point without a flag, its stock and HP as given.
  Rec<CHagitoriObj_BreakVer>* Standing(int8_t stock, uint8_t rarePercent = 0) {
    auto* p = Make<CHagitoriObj_BreakVer>(264);
    p->remaining = p->fullStock = stock;
    // HP mirrors the stock, one point for each item left.
    p->status.hp = p->status.maxHp = stock;
    p->normalItem = kNormal;
    p->rareItem = kRare;
    p->rarePercent = rarePercent;
    // Marks the record as already taken, so a later update does not replace the values set above.
    p->initialised = 1;
    return p;
  }
  // A party character whose member record finds rare items by the value.
  Rec<CPlayer>* Gatherer(int8_t rareFind = 0) {
    auto* c = Make<CPlayer>(1);
    c->kind = 1;
    // Slot 32 is where the point looks up the gatherer's rare-find bonus.
    block_.equipEffects[32] = rareFind;
    // All gatherers share the fixture's one block, so a later call with another value changes the
    // earlier ones too.
    c->memberBlock = &block_;
    return c;
  }
  // The item-point record of the row: flag, delay, items, stock range.
  void Row(int32_t row, int32_t flag, int32_t delay, uint8_t minStock, uint8_t maxStock) {
    ItemPtRecord& r = game.itemPts.records[row];
    // A flag of -1 means the point has none; it passes through the unsigned field and comes back
    // as -1.
    r.valueA = static_cast<uint32_t>(flag);
    r.valueB = static_cast<uint32_t>(delay);
    r.firstItem = kNormal;
    r.secondItem = kRare;
    r.countA = minStock;
    r.countB = maxStock;
  }
  // A point of the group number after its first update.
  Rec<CHagitoriObj_BreakVer>* Loaded(int32_t group) {
    auto* p = Make<CHagitoriObj_BreakVer>(264);
    p->Init();
    p->groupNo = group;
    // The group number must be set before this call, because the first update uses it to choose
    // the table row.
    p->Update(1, 0, 0);
    return p;
  }
  std::vector<int32_t> Items() {
    std::vector<int32_t> out;
    for (const Drop& d : Drops()) {
      // Each drop's kind is checked in passing, so every test that reads items also covers it.
      EXPECT_EQ(d.kind, 0x10000u);
      out.push_back(d.item);
    }
    return out;
  }
  MemberBlock block_{};
};

TEST_F(GatheringPointTest, EveryHitGivesOneItemWhateverItsDamage) {
  auto* point = Standing(3);
  auto* gatherer = Gatherer();
  const float damages[] = {-50.0f, -1.0f, -999.0f};
  // Each hit costs exactly one HP, whatever the damage. The last one leaves 0.5 instead of 0, so a
  // used-up point never reaches zero HP by being hit.
  const float hpAfter[] = {2.0f, 1.0f, 0.5f};
  for (int32_t i = 0; i < 3; ++i) {
    point->AddHP(damages[i], 0, gatherer);
    EXPECT_EQ(point->status.hp, hpAfter[i]) << i;
    EXPECT_EQ(Items(), std::vector<int32_t>{kNormal}) << i;
  }
  EXPECT_EQ(point->remaining, 0);
  EXPECT_EQ(point->played, (std::vector<std::string>{"ANI_DAMAGE", "ANI_DAMAGE", "ANI_DEAD"}));
  point->AddHP(-10.0f, 0, gatherer);
  EXPECT_TRUE(Items().empty()) << "the stock is used up";
  EXPECT_EQ(point->status.hp, 0.5f);
}

TEST_F(GatheringPointTest, AMonsterHitLowersHpButDropsNothing) {
  auto* point = Standing(3);
  auto* monster = Make<CCharMgr>(0x100000);
  monster->kind = 4;
  point->AddHP(-20.0f, 0, monster);
  // The damage of 20 still takes only one HP, 3 to 2, while the stock stays at 3.
  EXPECT_EQ(point->status.hp, 2.0f);
  EXPECT_EQ(point->remaining, 3);
  EXPECT_TRUE(Items().empty());
}

TEST_F(GatheringPointTest, RareFindsFollowThePercentAndTheGatherer) {
  struct Case {
    uint8_t percent;
    int8_t rareFind;
    int32_t boost;              // the scene's rare-find boost word
    int32_t rareLow, rareHigh;  // rare items out of 1000 hits
  } cases[] = {
      {0, 50, 0, 0, 0},
      {100, 0, 0, 1000, 1000},
      {20, 50, 0, 350, 450},  // 40 per cent
      {20, 0, 0, 150, 250},
      {200, -50, 0, 0, 0},  // the percent counts as 100, the bonus takes it all
      {20, 0, 1, 550, 650},  // 20 + min(40, 40)
      {20, 0, 2, 150, 250},  // only 1 boosts
      {0, 50, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.percent} << " " << int{c.rareFind} << " " << c.boost);
    main.rareFindBoost = c.boost;
    auto* gatherer = Gatherer(c.rareFind);
    auto* point = Standing(1, c.percent);
    int32_t rare = 0;
    // At 40 per cent, 1000 hits give 400 rare items with a standard deviation of about 15.5, so a
    // margin of 50 is more than three deviations.
    for (int32_t i = 0; i < 1000; ++i) {
      // Every hit uses up a stock of one, so stock and HP are refilled before the next.
      point->remaining = 1;
      point->status.hp = 1.0f;
      point->AddHP(-1.0f, 0, gatherer);
      for (int32_t item : Items()) rare += item == kRare ? 1 : 0;
    }
    EXPECT_GE(rare, c.rareLow);
    EXPECT_LE(rare, c.rareHigh);
  }
}

TEST(GatherRareChance, TheBoostAddsHalfTheRestAtMostTwiceTheChance) {
  struct Case {
    int32_t percent, bonus, chance;
  } cases[] = {
      {20, 0, 60}, {80, 0, 90}, {5, 0, 15}, {20, 50, 70}, {0, 50, 0}, {100, 0, 100}, {99, 0, 99},
  };
  // For 20 the rest is 80, half of it is 40 and twice the chance is also 40, giving 60. For 5 the
  // cap of 10 wins, giving 15. For 99 half of 1 rounds down to 0. A bonus of 50 first lifts 20 to
  // 40, then 30 is added.
  for (const Case& c : cases)
    EXPECT_EQ(GatherRareChance(c.percent, c.bonus, true), c.chance) << c.percent << " " << c.bonus;
  EXPECT_EQ(GatherRareChance(20, 0), 20) << "no boost by default";
}

TEST_F(GatheringPointTest, APausedGameResetsTheTimingWords) {
  Row(2, -1, 0, 1, 1);
  auto* point = Loaded(2);
  for (const bool paused : {false, true}) {
    SCOPED_TRACE(paused);
    game.EventStateBits = paused ? 0x1u : 0u;
    // Both words start away from their reset values, so a reset cannot be mistaken for an
    // untouched field.
    point->timeScale = 0.5f;
    point->motion.propWord3 = 7;
    point->Update(1, 0, 0);
    EXPECT_EQ(point->timeScale, paused ? 1.0f : 0.5f);
    EXPECT_EQ(point->motion.propWord3, paused ? 0 : 7);
  }
  game.EventStateBits = 0;
}

TEST_F(GatheringPointTest, TheViewRangeMarksAPointOutOfView) {
  struct Case {
    float x;
    bool waiting;
    uint8_t outOfView;
    float presence;  // after one tick from 5
  } cases[] = {
      {0.0f, true, 0, 6.0f},
      {16.0f, true, 1, 4.0f},  // hidden by the box while waiting
      {16.0f, false, 0, 6.0f},
  };
  Row(2, -1, 0, 1, 1);
  auto* point = Loaded(2);
  const float range = GetObjViewRange();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.waiting);
    point->SetPos(c.x, 0.0f, 0.0f);
    point->ChangeAnimationByName(c.waiting ? "ANI_WAIT" : "ANI_DAMAGE", -1, 1);
    // Presence moves by one a tick, so from 5 it shows the direction: 6 when in view, 4 when not.
    point->presence = 5.0f;
    point->Update(1, 0, 0);
    EXPECT_EQ(point->motion.outOfView, c.outOfView);
    EXPECT_EQ(point->presence, c.presence);
  }
  // A point that is not waiting skips the tighter box, which leaves the view range as the only
  // limit. The range itself already counts as outside.
  point->ChangeAnimationByName("ANI_DAMAGE", -1, 1);
  point->SetPos(range, 0.0f, 0.0f);
  point->Update(1, 0, 0);
  EXPECT_EQ(point->motion.outOfView, 1) << "at the view range";
  point->SetPos(range - 1.0f, 0.0f, 0.0f);
  point->Update(1, 0, 0);
  EXPECT_EQ(point->motion.outOfView, 0);
}

TEST_F(GatheringPointTest, AWaitingPointKeepsItsPoseButMovesItsColoursAndLights) {
  auto* point = Standing(1);
  ModelNode* model = NewArenaModel("GP0", "gp");
  CreateNodeAnim(model);
  // The track runs from 0 at time 0 to 1 at time 10, so time 5 must give 0.5.
  FillTrack(&model->m_anim->colourMul, {{0, V(0, 0, 0, 1)}, {10, V(1, 1, 1, 1)}});
  model->m_anim->colourMulOn = 1;
  point->motion.model = model;
  LightSetCalc light{};
  light.state = 1;
  light.dayIndependent = 1;
  point->motion.lights = &light;
  point->motion.lightCount = 1;
  point->ChangeAnimationByName("ANI_WAIT", -1, 1);
  point->SetPos(1.0f, 2.0f, 3.0f);

  EXPECT_EQ(point->UpdatePose(0), 1);
  EXPECT_EQ(point->wasWaiting, 1);
  // Element 12 is the matrix's x translation, which shows whether the model was posed at the
  // point's current position.
  EXPECT_EQ(model->m_world.m[12], 1.0f);
  EXPECT_EQ(light.clock, 1.0f);

  point->SetPos(5.0f, 2.0f, 3.0f);
  point->layers[0].animTime = 5.0f;
  EXPECT_EQ(point->UpdatePose(0), 1);
  EXPECT_EQ(model->m_world.m[12], 1.0f) << "the pose stands while it waits";
  EXPECT_NEAR(model->m_colmul.x, 0.5f, 1e-5f) << "the colour track at the motion time";
  EXPECT_EQ(light.clock, 2.0f) << "the lights wobble on";
  EXPECT_EQ(point->motion.drawn, 1);

  point->ChangeAnimationByName("ANI_DAMAGE", -1, 1);
  point->UpdatePose(0);
  EXPECT_EQ(model->m_world.m[12], 5.0f) << "posed again once it stops waiting";
  EXPECT_EQ(point->wasWaiting, 0);
  EXPECT_EQ(light.clock, 3.0f);

  point->presence = 0.0f;
  point->UpdatePose(0);
  EXPECT_EQ(light.clock, 3.0f) << "an absent point is only marked posed";

  // The light is a local and the model is freed below, so both are detached before the point
  // itself is destroyed.
  point->motion.lights = nullptr;
  point->motion.lightCount = 0;
  point->motion.model = nullptr;
  // What the model holds is released first; the memory of the node itself goes last.
  ReleaseModel(model, 0);
  MemFree(model);
}

TEST_F(GatheringPointTest, AGroupNumberOutsideTheTableNeverDrops) {
  Row(0, -1, 0, 3, 3);
  // The first and last rows hold stock, so an outside number that was clamped into the table would
  // show 3 items instead of none.
  Row(288, -1, 0, 3, 3);
  EXPECT_EQ(Loaded(288)->remaining, 3) << "the last row is read";
  for (int32_t group : {289, 5000, -10000000, -1}) {
    SCOPED_TRACE(group);
    auto* point = Loaded(group);
    EXPECT_EQ(point->countFlag, -1);
    EXPECT_EQ(point->normalItem, 0);
    EXPECT_EQ(point->remaining, 0);
    point->AddHP(-1.0f, 0, Gatherer());
    EXPECT_TRUE(Items().empty());
  }
}

TEST_F(GatheringPointTest, AFlaggedPointGrowsBackAtALoadOnlyWithoutADelay) {
  struct Case {
    int32_t delay;
    bool regrows;
  } cases[] = {{0, true}, {5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    game.flags.words[kFlag] = 0;
    Row(7, kFlag, c.delay, 2, 2);
    auto* point = Loaded(7);
    EXPECT_EQ(point->status.hp, 2.0f);
    // The flag packs the delay above the low eight bits and the stock within them: delay 5 and
    // stock 2 give 5 * 256 + 2 = 1282.
    EXPECT_EQ(game.flags.GetFlag(kFlag), static_cast<uint32_t>(c.delay << 8 | 2));
    EXPECT_EQ(point->played.back(), "ANI_RESURRECT");
    auto* gatherer = Gatherer();
    point->AddHP(-1.0f, 0, gatherer);
    point->AddHP(-1.0f, 0, gatherer);
    EXPECT_EQ(Items().size(), 2u);
    EXPECT_EQ(game.flags.GetFlag(kFlag), static_cast<uint32_t>(c.delay << 8)) << "the delay bits stay";

    // Without a delay the emptied flag is 0, the same as for a point never visited, so stock is
    // drawn afresh. With delay 5 it reads 1280, and the point comes back broken.
    auto* next = Loaded(7);  // the next map load
    EXPECT_EQ(next->status.hp >= 1.0f, c.regrows);
    EXPECT_EQ(next->played.back(), c.regrows ? "ANI_RESURRECT" : "ANI_DEAD2");
    EXPECT_EQ(next->motion.deathFade, c.regrows ? 0.0f : 1.0f);
  }
}

TEST_F(GatheringPointTest, AFlaggedPointWithStockLeftKeepsIt) {
  // The flag holds delay 5 and stock 1. It wins over the record's 3, for the full stock as well.
  game.flags.words[kFlag] = 5 << 8 | 1;
  Row(7, kFlag, 5, 3, 3);
  auto* point = Loaded(7);
  EXPECT_EQ(point->status.hp, 1.0f);
  EXPECT_EQ(point->fullStock, 1);
  point->AddHP(-1.0f, 0, Gatherer());
  EXPECT_EQ(Items(), std::vector<int32_t>{kNormal});
  EXPECT_EQ(game.flags.GetFlag(kFlag), 5u << 8);
}

TEST_F(GatheringPointTest, StockIsDrawnFromTheRangeAndAnInvertedRangeGivesTheMinimum) {
  struct Case {
    uint8_t minStock, maxStock;
    int32_t low, high;
  } cases[] = {{2, 2, 2, 2}, {1, 3, 1, 3}, {4, 1, 4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.minStock} << " to " << int{c.maxStock});
    Row(9, -1, 0, c.minStock, c.maxStock);
    auto* point = Loaded(9);
    for (int32_t i = 0; i < 30; ++i) {
      // The range includes both ends, and with 4 to 1 the minimum of 4 is returned every time.
      const int32_t drawn = point->DrawStock();
      EXPECT_GE(drawn, c.low);
      EXPECT_LE(drawn, c.high);
    }
    EXPECT_EQ(point->status.maxHp, static_cast<float>(point->remaining));
  }
}

TEST_F(GatheringPointTest, APointWithoutAFlagGrowsBackAfterItsDelay) {
  Row(3, -1, 4, 1, 1);
  auto* point = Loaded(3);
  ASSERT_EQ(point->remaining, 1);
  point->AddHP(-1.0f, 0, Gatherer());
  ASSERT_EQ(point->remaining, 0);
  // Loading already played ANI_RESURRECT. Clearing the list makes sure the one found below comes
  // from the regrowth.
  point->played.clear();
  for (int32_t tick = 0; tick < 3; ++tick) point->Update(1, 0, 0);
  EXPECT_EQ(point->remaining, 0);
  point->Update(1, 0, 0);
  EXPECT_EQ(point->remaining, 1) << "four ticks";
  EXPECT_EQ(point->status.hp, 1.0f);
  EXPECT_EQ(point->played.back(), "ANI_RESURRECT");
  // The timer is back at the full delay of 4, ready for the next time the stock runs out.
  EXPECT_EQ(point->regrowTimer, 4.0f);
}

TEST_F(GatheringPointTest, TheBrokenStateIsNeverRemoved) {
  auto* point = Standing(1);
  point->status.hp = 0.0f;
  EXPECT_EQ(point->ProcessDeath(1), 0);
  EXPECT_EQ(point->played, std::vector<std::string>{"ANI_DEAD"});
  EXPECT_EQ(point->motion.deathTimer, 1.0f);
  // Sets the broken pose by name. Fifty further calls let the death timer run on, yet the point
  // neither fades nor asks to be removed.
  point->ChangeAnimationByName("ANI_DEAD2", -1, 1);
  for (int32_t i = 0; i < 50; ++i) EXPECT_EQ(point->ProcessDeath(1), 0);
  EXPECT_EQ(point->motion.deathFade, 1.0f);
  EXPECT_GT(point->motion.deathTimer, 1.0f);
}

TEST_F(GatheringPointTest, AGatheredItemMarksThePointsMarker) {
  main.AddMapMarker(2, static_cast<uint32_t>(main.mapRecord.areaPair[0]), -1, 3, 4, 0.0f, 0.0f, 40, 0);
  main.AddMapMarker(2, static_cast<uint32_t>(main.mapRecord.areaPair[0]), -1, 5, 4, 0.0f, 0.0f, 41, 0);
  auto* point = Standing(2, 100);
  // The number matches the first marker's low bits, so that marker is changed and the one for 41
  // is not.
  point->groupNo = 40;
  point->AddHP(-1.0f, 0, Gatherer());
  EXPECT_EQ(main.mapMarkers[0].extra, 40u | 1u << 25) << "a rare find";
  point->rarePercent = 0;
  point->AddHP(-1.0f, 0, Gatherer());
  // Bit 24 records a normal find and bit 25 a rare one. The second hit adds its bit and keeps the
  // first.
  EXPECT_EQ(main.mapMarkers[0].extra, 40u | 1u << 24 | 1u << 25);
  EXPECT_EQ(main.mapMarkers[1].extra, 41u) << "another point's marker";
}

}  // namespace
