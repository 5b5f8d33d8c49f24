// The game scene's post-frame update: the fog blend and the "fogset" gamma,
// the script requests an item that gives itself again keeps queueing, the
// reload of flag 405 with what holds it and what a time attack keeps
// over it, and (on the running program) the return to the title.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/table/item_table.h"
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "effect/scene_fade.h"
#include "game/records/leaderboards.h"
#include "model/model_node.h"
#include "shell/title.h"
#include "tests/support/achievements_fixture.h"
#include "tests/support/game_scene_fixture.h"
#include "tests/support/script_fake.h"

namespace {

class GameRCalcTest : public GameSceneTest {
protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    std::memset(&fogNode_, 0, sizeof fogNode_);
    main.mapRecord.models[0] = &fogNode_;
  }
  void TearDown() override {
    main.mapRecord.models[0] = nullptr;
    GameSceneTest::TearDown();
  }
  uint32_t& Flag(uint32_t id) { return game.flags.words[id]; }
  void Blend(uint8_t r, uint8_t g, uint8_t b, float nearTarget, float farTarget, float frames) {
    main.fogBlend = GameMain::FogBlend{1, {r, g, b}, nearTarget, farTarget, frames, {0.5f, 0.5f, 0.5f}};
  }

  ModelNode fogNode_;
};

TEST_F(GameRCalcTest, AFogBlendOfNoFramesLandsAtOnceAndALongerOneEasesIn) {
  struct Case {
    float frames;
    float red, nearDistance;  // after one frame
    uint8_t active;
  };
  // Near goes from 0 toward 30; red from the current 0.5 toward 1.0.
  const Case cases[] = {
      {0.0f, 1.0f, 30.0f, 0},
      {1.0f, 1.0f, 30.0f, 0},
      {3.0f, 0.5f * 2.0f / 3.0f + 1.0f / 3.0f, 10.0f, 1},
  };
  for (const Case& c : cases) {
    fogNode_.m_lightparam = Vec4{0.0f, 0.0f, 0.0f, 300.0f};
    Blend(255, 0, 51, 30.0f, 300.0f, c.frames);
    main.mapRecord.fogRefresh = 0;
    game.GameRCalc(1);
    EXPECT_FLOAT_EQ(fogNode_.m_lightcolor.x, c.red) << c.frames;
    EXPECT_FLOAT_EQ(fogNode_.m_lightparam.z, c.nearDistance) << c.frames;
    EXPECT_FLOAT_EQ(fogNode_.m_lightparam.w, 300.0f);
    EXPECT_FLOAT_EQ(main.fogBlend.current[0], c.red) << "the blend keeps the colour it set";
    EXPECT_EQ(main.fogBlend.active, c.active);
    EXPECT_EQ(main.mapRecord.fogRefresh, 2);
  }
  // At 0 frames the blue byte is taken as it is.
  EXPECT_FLOAT_EQ(main.fogBlend.current[2], 0.5f * 2.0f / 3.0f + 0.2f / 3.0f);
}

TEST_F(GameRCalcTest, TheFogsetGammaComesFromTheKeptColourEveryFrame) {
  struct Case {
    const char* name;
    float gamma;
    float green;
  };
  const Case cases[] = {{"fogset", 1.0f, 0.5f}, {"fogset", 2.0f, 0.25f}, {"fogmap", 2.0f, 0.9f}};
  for (const Case& c : cases) {
    std::strcpy(fogNode_.m_name, c.name);
    main.fogGamma = c.gamma;
    main.fogBlend = GameMain::FogBlend{};
    main.fogBlend.current[0] = 0.25f;
    main.fogBlend.current[1] = 0.5f;
    main.fogBlend.current[2] = 1.0f;
    fogNode_.m_lightcolor = Vec4{0.9f, 0.9f, 0.9f, 1.0f};
    for (int frame = 0; frame < 3; ++frame) {
      game.GameRCalc(1);
      EXPECT_FLOAT_EQ(fogNode_.m_lightcolor.y, c.green) << c.name << c.gamma << " frame " << frame;
    }
  }
}

TEST_F(GameRCalcTest, ClearingTheFogStopsTheBlend) {
  Blend(1, 2, 3, 4.0f, 5.0f, 6.0f);
  EXPECT_EQ(main.ClearFogState(), 1);
  EXPECT_EQ(main.fogBlend.active, 0);
  EXPECT_EQ(main.fogBlend.framesLeft, 0.0f);
  EXPECT_EQ(main.fogBlend.current[0], 0.0f);
}

TEST_F(GameRCalcTest, AReloadWaitsForWindowsLeaderboardsAndTheGameOverAndRetriesAfterAFailure) {
  struct Case {
    bool window, leaderboard;
    uint8_t gameOver;
    bool reloads;
  };
  const Case cases[] = {
      {true, false, 0, false}, {false, true, 0, false}, {false, false, 1, false}, {false, false, 6, false},
      {false, false, 0, true}, {false, false, 7, true},
  };
  main.mapRecord.models[0] = nullptr;  // the change would release a held map
  int32_t ended = 0;
  for (const Case& c : cases) {
    HeadlessAchievements service;
    if (c.leaderboard) {
      CLeaderboards::RequestScores(2, 5, 1);
      ASSERT_TRUE(IsLeaderboardBusy());
    }
    if (c.window) {
      main.window = TickWindow::Make(&ended);
      main.windowKind = kWindowKindMenu;
    }
    main.gameOverState = c.gameOver;
    Flag(405) = 1;
    Flag(7) = 1;  // a map flag: the change clears it
    game.GameRCalc(1);
    EXPECT_EQ(Flag(7), c.reloads ? 0u : 1u) << c.window << c.leaderboard << int(c.gameOver);
    EXPECT_EQ(Flag(405), c.reloads ? 0u : 1u) << "the request is done";
    EXPECT_EQ(Flag(541), 0u) << "no retry";
    if (c.reloads) { EXPECT_EQ(main.gameOverState, 0); }
    if (c.window) main.CloseMenuWindow();
    CLeaderboards::Cancel();
  }
}

// An item used as soon as it is gained whose script gives the same item
// again queues itself without end: one tick starts at most 128 requests and
// leaves the next for the following tick.
int32_t gRegiven = 0;
const uint8_t* CountRegiven(const uint8_t* next, int32_t* advance, ScriptFunc*, StatementContext* context,
                            ScriptArg*, CArrangeBase*) {
  // A frame that never returns would hang the test: past 1000 the item
  // stops queueing itself.
  if (++gRegiven >= 1000) GetGameMain()->GetItemRecord(31)->kind = 1;
  *advance = 1;
  context->continueFlag = 1;
  return next;
}

TEST_F(GameRCalcTest, AnItemWhoseScriptGivesItselfAgainLetsTheTickReturn) {
  ScriptCommandHandler saved[kEventCommandCount];
  std::copy(EventCommandTable, EventCommandTable + kEventCommandCount, saved);
  InstallItemCommands(EventCommandTable);
  EventCommandTable[kEvPlayBGM - kOpEndOfBlock] = &CountRegiven;
  {
    ScriptFiles scripts;
    ASSERT_GE(scripts.Add("item", {{"item_031", StatementBytes().Op(kEvPlayBGM).Op(kEvGetItem, {31, 1}).End()}}), 0);
    std::vector<ItemRecord> items(kItemRecordCount);
    for (int32_t id = 0; id < kItemRecordCount; ++id) items[id].id = id;
    items[31].kind = 133;
    game.items.records = items.data();
    gRegiven = 0;
    main.scriptRequests.ClearEventQueue();
    EXPECT_EQ(main.GainItem(31), 0);
    ASSERT_EQ(main.scriptRequests.Waiting(), 1);
    game.GameRCalc(1);
    EXPECT_EQ(gRegiven, 128);
    EXPECT_EQ(main.scriptRequests.Waiting(), 1) << "the last run queued the next";
    game.GameRCalc(1);
    EXPECT_EQ(gRegiven, 256);
    main.scriptRequests.ClearEventQueue();
    game.items.records = nullptr;
  }
  std::copy(saved, saved + kEventCommandCount, EventCommandTable);
}

// The snapshot a reload restores: a valid image whose flags 4950 to 4974
// hold the records, 4973 the retries and 545 the second timer.
struct Restored {
  uint32_t records;
  uint32_t retries;
  uint32_t timer;
};
void StoreSnapshot(uint8_t* image, const Restored& r) {
  std::memset(image, 0, 409600);
  const auto put = [image](uint32_t at, uint32_t word) {
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(word >> (8 * i));
  };
  put(0, 0x900);
  for (uint32_t id = 4950; id <= 4974; ++id) put(4452 + 4 * id, r.records);
  put(4452 + 4 * 4973, r.retries);
  put(4452 + 4 * 545, r.timer);
}

// A retry (405 = 200) restores the checkpoint, a restart (300) the image
// kept before the memory battle.
class TimeAttackReloadTest : public GameRCalcTest {
protected:
  void SetUp() override {
    GameRCalcTest::SetUp();
    main.mapRecord.models[0] = nullptr;
  }
  void Restore(const Restored& r) {
    StoreSnapshot(main.checkpointImage, r);
    StoreSnapshot(main.memoryBattleBlock, r);
  }
};

TEST_F(TimeAttackReloadTest, ARetryCountsItselfUpTo999AndKeepsTheSecondTimersTotal) {
  struct Case {
    uint32_t secondTimerOn;
    uint32_t restoredRetries;
    uint32_t retries;
    uint32_t timer;
  };
  const Case cases[] = {{1, 4, 5, 777}, {1, 999, 999, 777}, {0, 4, 4, 100}};
  for (const Case& c : cases) {
    Restore(Restored{1, c.restoredRetries, 100});
    Flag(405) = 200;
    Flag(446) = 1;
    Flag(544) = c.secondTimerOn;
    Flag(545) = 777;
    game.GameRCalc(1);
    EXPECT_EQ(Flag(541), 1u) << "a retry";
    EXPECT_EQ(Flag(4973), c.retries) << c.restoredRetries;
    EXPECT_EQ(Flag(545), c.timer);
  }
  // Outside a time attack the restore stands as it is.
  Restore(Restored{1, 4, 100});
  Flag(405) = 200;
  Flag(446) = 0;
  Flag(544) = 1;
  game.GameRCalc(1);
  EXPECT_EQ(Flag(4973), 4u);
  EXPECT_EQ(Flag(545), 100u);
}

TEST_F(TimeAttackReloadTest, ARestartKeepsItsRecordsAndTheRetryRule) {
  struct Case {
    uint32_t secondTimerOn;
    uint32_t before;    // flag 4973 when the restart was asked for
    uint32_t restored;  // flag 4973 as the restore leaves it
    uint32_t result;
  };
  const Case cases[] = {
      {1, 5, 0, 5}, {1, 5, 7, 5}, {1, 9, 7, 7}, {1, 0, 0, 99999999}, {1, 99999999, 7, 7}, {0, 5, 7, 7},
  };
  for (const Case& c : cases) {
    for (uint32_t id = 4950; id <= 4974; ++id) Flag(id) = id;
    Flag(4973) = c.before;
    Flag(405) = 300;
    Flag(446) = 1;
    Flag(447) = 100;
    Flag(448) = 2;
    Flag(544) = c.secondTimerOn;
    Flag(545) = 50;
    Flag(4988) = 0;
    main.timerAccum = 0.5f;
    Restore(Restored{1, c.restored, 9});
    game.GameRCalc(1);
    EXPECT_EQ(Flag(541), 0u) << "not a retry";
    for (uint32_t id = 4950; id <= 4971; ++id) EXPECT_EQ(Flag(id), id) << id;
    EXPECT_EQ(Flag(4974), 4974u);
    EXPECT_EQ(Flag(4972), 1u) << "not kept over the restart";
    EXPECT_EQ(Flag(4973), c.result) << c.before << " " << c.restored;
    for (const uint32_t id : {446u, 447u, 448u, 544u, 545u}) EXPECT_EQ(Flag(id), 0u) << id;
    EXPECT_EQ(main.timerAccum, 0.0f);
    EXPECT_EQ(Flag(4988), 1u);
  }
}

}  // namespace
