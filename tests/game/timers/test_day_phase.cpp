// The day phases: weights by the hour, the map light and fog blended by
// light mode, the models updated and the phase nodes faded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/timers/day_phase.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "tests/game/scene/work_area_fixture.h"
#include "tests/support/model_tree_builder.h"

namespace {

// The clock word of the hour: 900 a hour, 0 at 8:00.
uint32_t ClockOf(float hour) { return static_cast<uint32_t>(static_cast<int32_t>(std::lround((hour - 8.0f) * 900.0f))); }

// In each row t equals the weight of the from phase. The outgoing phase falls over two hours while
// the incoming one is full after half an hour, so the two weights can add up to more than 1: at
// 4.25 phase 3 has 1 - 0.25 / 2 = 0.875 and phase 0 already has 0.25 / 0.5 = 0.5. Between changes
// from and to are the same phase and t is 1.
TEST(DayPhaseTest, WeightsPairAndBlendFactorByTheHour) {
  struct Row {
    float hour;
    float w[4];
    int32_t from, to;
    float t;
  } const rows[] = {
      {3.9f, {0, 0, 0, 1}, 3, 3, 1},
      {4.0f, {0, 0, 0, 1}, 3, 0, 1},
      {4.25f, {0.5f, 0, 0, 0.875f}, 3, 0, 0.875f},
      {4.5f, {1, 0, 0, 0.75f}, 3, 0, 0.75f},
      {6.0f, {1, 0, 0, 0}, 0, 1, 1},
      {7.5f, {0.25f, 1, 0, 0}, 0, 1, 0.25f},
      {12.0f, {0, 1, 0, 0}, 1, 1, 1},
      {16.25f, {0, 0.875f, 0.5f, 0}, 1, 2, 0.875f},
      {18.5f, {0, 0, 0.75f, 1}, 2, 3, 0.75f},
      {20.0f, {0, 0, 0, 1}, 3, 3, 1},
  };
  for (const Row& r : rows) {
    const DayPhaseBlend b = ComputeDayPhase(r.hour);
    for (int32_t p = 0; p < 4; ++p) EXPECT_FLOAT_EQ(b.weights[p], r.w[p]) << r.hour << " phase " << p;
    EXPECT_EQ(b.from, r.from) << r.hour;
    EXPECT_EQ(b.to, r.to) << r.hour;
    EXPECT_FLOAT_EQ(b.t, r.t) << r.hour;
  }
}

// A map with its first model and four phase nodes, node i shown only in
// phase i (node 4 in phases 0 and 3, and a null entry).
class DayLightTest : public WorkAreaTest {
protected:
  // The fog values of phase p are multiples of p + 1, so a result tells which phase it came from:
  // a near distance of 40 can only be phase 3 unblended.
  void SetUp() override {
    WorkAreaTest::SetUp();
    MapRecord& map = main.mapRecord;
    model_ = model_tree::Root("MAP0");
    map.models[0] = model_;
    for (int32_t p = 0; p < 4; ++p) {
      map.fogColours[p] = Vec4{0.1f * static_cast<float>(p + 1), 0.2f, 0.3f, 1.0f};
      map.fogNear[p] = 10.0f * static_cast<float>(p + 1);
      map.fogFar[p] = 100.0f * static_cast<float>(p + 1);
      for (int32_t i = 0; i < 6; ++i) visible_[p][i] = i == p ? 1 : 0;
      map.nodeSetBytes[p] = visible_[p];
    }
    // Node 4 belongs to two phases that follow each other, 3 and 0, which is the case where a fade
    // must not dim a node that stays in view.
    visible_[0][4] = visible_[3][4] = 1;
    for (int32_t i = 0; i < 5; ++i) nodePointers_[i] = &nodes_[i];
    // The count of 6 includes this null entry, so each light update in these tests also has to
    // step over it.
    nodePointers_[5] = nullptr;
    map.nodeSets = nodePointers_;
    map.nodeSetCount = 6;
  }
  // The map record drops its pointers to the model and to the fixture's node arrays before the
  // model's memory goes, so nothing later in the teardown can reach freed memory through it.
  void TearDown() override {
    main.mapRecord = MapRecord{};
    ReleaseModel(model_, 0);
    MemFree(model_);  // the root is its maker's
    WorkAreaTest::TearDown();
  }
  // Sets the clock and runs a single update, so a test can jump between hours in any order without
  // ticking through the time between.
  void At(float hour) {
    game.flags.words[kClockFlag] = ClockOf(hour);
    main.UpdateDayPhaseLight();
  }
  float Alpha(int32_t i) const { return nodes_[i].m_colmul.w; }

  ModelNode* model_ = nullptr;
  ModelNode nodes_[5]{};
  ModelNode* nodePointers_[6]{};
  uint8_t visible_[4][6]{};
};

// A node in only one of the two blended phases takes that phase's weight to the third power. At
// noon the weights are 0, 1, 0, 0, so only node 1 shows, and node 4 is hidden because phase 1 does
// not list it.
TEST_F(DayLightTest, PhaseNodesFadeByTheWeightsCubed) {
  At(12.0f);
  EXPECT_FLOAT_EQ(Alpha(1), 1.0f);
  for (int32_t i : {0, 2, 3, 4}) EXPECT_FLOAT_EQ(Alpha(i), 0.0f) << i;
  At(4.25f);
  EXPECT_FLOAT_EQ(Alpha(0), 0.125f) << "0.5 cubed";
  EXPECT_FLOAT_EQ(Alpha(3), 0.875f * 0.875f * 0.875f);
  EXPECT_FLOAT_EQ(Alpha(4), 1.0f) << "shown in both phases";
  EXPECT_FLOAT_EQ(Alpha(1), 0.0f);
}

// The phase light blends by t cubed, not by t. At 5:00 t is 1 - 1 / 2 = 0.5, so phase 3 keeps
// 0.125 and the first channel is 0.05 + 0.0875 = 0.1375. At 4:00 and 6:00 t is 1 and the from
// phase comes through unmixed.
TEST_F(DayLightTest, ModeOneTakesTheMapsPhaseLight) {
  MapRecord& map = main.mapRecord;
  map.fogMode = 1;
  At(4.0f);
  EXPECT_FLOAT_EQ(main.fogOverride.lightColour[0], 0.4f) << "phase 3's exactly";
  EXPECT_FLOAT_EQ(model_->m_lightparam.z, 40.0f);
  EXPECT_FLOAT_EQ(model_->m_lightparam.w, 400.0f);
  At(6.0f);
  EXPECT_FLOAT_EQ(main.fogOverride.lightColour[0], 0.1f) << "phase 0's";
  EXPECT_FLOAT_EQ(model_->m_lightparam.z, 10.0f);
  At(5.0f);  // t = 0.5: 0.125 of phase 3, 0.875 of phase 0
  EXPECT_FLOAT_EQ(main.fogOverride.lightColour[0], 0.125f * 0.4f + 0.875f * 0.1f);
  EXPECT_EQ(main.fogOverride.active, 0) << "mode 1 leaves the override alone";
}

// Each byte of the colour words is blended by itself with t cubed and then truncated. At 5:00 red
// is 0.125 * 16 + 0.875 * 144 = 128, blue is 6 + 210 = 216, and the near distance is 1 + 14 = 15.
TEST_F(DayLightTest, ModeTwoBlendsTheOverridesColourWords) {
  MapRecord& map = main.mapRecord;
  map.fogMode = 2;
  FogOverride& fog = main.fogOverride;
  fog.phaseColours[3] = 0xFF102030;
  fog.phaseColours[0] = 0xFF9080F0;
  fog.phaseNear[3] = 8.0f;
  fog.phaseNear[0] = 16.0f;
  At(5.0f);
  EXPECT_EQ(fog.colour[0], static_cast<uint8_t>(0.125f * 0x10 + 0.875f * 0x90)) << "red from byte 2";
  EXPECT_EQ(fog.colour[2], static_cast<uint8_t>(0.125f * 0x30 + 0.875f * 0xF0)) << "blue from byte 0";
  EXPECT_FLOAT_EQ(fog.currentNear, 0.125f * 8.0f + 0.875f * 16.0f);
  EXPECT_EQ(fog.active, 1);
  EXPECT_FLOAT_EQ(fog.framesLeft, 1.0f);
  // A value other than 1 shows whether the second update renews the count, which it may do only
  // when it switches the override on.
  fog.framesLeft = 0.5f;
  At(5.0f);
  EXPECT_FLOAT_EQ(fog.framesLeft, 0.5f) << "an active override keeps its frames";
}

TEST_F(DayLightTest, ModeZeroStillUpdatesModelsAndFadesNodes) {
  MapRecord& map = main.mapRecord;
  // Values the update would not produce by itself, so the checks can tell a matrix that was reset
  // from a light parameter that was left alone.
  map.world.m[0] = 5.0f;
  model_->m_lightparam.z = 3.0f;
  At(12.0f);
  EXPECT_FLOAT_EQ(map.world.m[0], 1.0f) << "reset to identity for the update";
  EXPECT_FLOAT_EQ(model_->m_lightparam.z, 3.0f) << "no light change";
  EXPECT_FLOAT_EQ(Alpha(1), 1.0f);
}

// The field step of each tick animates the map's models by the scene's
// clock, which stands while the game pauses.
TEST_F(DayLightTest, TheFieldStepAnimatesTheMapModelsByTheScenesClock) {
  game.flags.words[kClockFlag] = ClockOf(12.0f);
  main.timeScale = 1.0f;
  for (int i = 0; i < 3; ++i) main.GameFieldStep(1);
  EXPECT_FLOAT_EQ(model_->m_time, 3.0f);
  game.EventStateBits |= 0x8;
  main.GameFieldStep(1);
  EXPECT_FLOAT_EQ(model_->m_time, 3.0f) << "paused";
  // Clearing the bit resumes from 3 and goes to 4: the paused tick is not made up afterwards.
  game.EventStateBits &= ~0x8u;
  main.GameFieldStep(1);
  EXPECT_FLOAT_EQ(model_->m_time, 4.0f);
}

}  // namespace
