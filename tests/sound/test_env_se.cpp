// Environment sounds: placement on paths and event boxes, the two nearest
// placed sources, fades in and out, switching, restarts and stops.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/math/math_constants.h"
#include "model/model_node.h"
#include "sound/sound_interface.h"
#include "tests/sound/sound_table_fixture.h"

namespace {

class EnvSETest : public SoundTableTest {
protected:
  void SetUp() override {
    SoundTableTest::SetUp();
    // SEs 0 to 5 loop their own files: one pass starts a file once.
    std::vector<SeEntry> entries;
    for (int i = 0; i < 6; ++i) {
      entries.push_back({.name = "amb" + std::to_string(i)});
      LevelFile("se/amb" + std::to_string(i) + ".wav");
    }
    BuildTable(entries);
    env.InitEnvSE(&table());
    // No slot is at the tick of its play check unless a test says so.
    global().kernel.AnimationClock = 20.0f;
  }
  void TearDown() override {
    env.StopEnvSE(0);
    SoundTableTest::TearDown();
  }

  // A fixed point of SE id (and sound id id + 1), switched on.
  void AddPoint(int32_t id, float x, float y = 0.0f, float z = 0.0f) {
    const Vec4 at = Vec4::Vec4XYZ(x, y, z);
    ASSERT_EQ(env.AddEnvSE(id, 2, id + 1, 100, 1, 1.0f, &at, nullptr, -1), 1);
  }
  // Ticks with a sound pass after each.
  void Ticks(int n, const Vec4& listener = Vec4{}) {
    for (int i = 0; i < n; ++i) {
      env.UpdateEnvSE(listener);
      Run(10);
    }
  }
  int32_t Ramp(int slot) const { return env.slots[slot].ramp; }

  EnvSEController env;
};

class EnvSEBoxTest : public EnvSETest {
protected:
  void SetUp() override {
    EnvSETest::SetUp();
    scene().evBox.records = boxes_.data();
    scene().evBox.count = static_cast<int32_t>(boxes_.size());
  }
  void TearDown() override {
    scene().evBox = EvBox{};
    EnvSETest::TearDown();
  }
  EventBoxRecord& Box(int i) { return boxes_[i]; }
  Vec4 PlaceAt(int box, const Vec4& listener) {
    env.InitEnvSE(&table());
    EXPECT_EQ(env.AddEnvSE(0, kEnvSEBox, 1, 100, 1, 1.0f, nullptr, nullptr, box), 1);
    env.UpdateEnvSE(listener);
    return env.slots[0].position;
  }

private:
  std::vector<EventBoxRecord> boxes_ = std::vector<EventBoxRecord>(3);
};

}  // namespace

// Sources at 10, 20 and 30: the two nearest sound; when the listener moves
// so that the third is nearer than the second, the second fades out over 30
// ticks and stops while the third fades in.
TEST_F(EnvSETest, TheTwoNearestPlacedSourcesSound) {
  AddPoint(0, 10);
  AddPoint(1, 20);
  AddPoint(2, 30);
  Ticks(1);
  EXPECT_EQ(Ramp(0), -1);
  EXPECT_EQ(Ramp(1), -1);
  EXPECT_EQ(Ramp(2), 30);
  Ticks(30);
  EXPECT_EQ(Ramp(0), 0);
  EXPECT_EQ(Ramp(1), 0);
  EXPECT_EQ(env.slots[0].lastVolume, 10000);
  EXPECT_EQ(SndIsIdPlaying(1), 1);
  EXPECT_EQ(SndIsIdPlaying(2), 1);
  EXPECT_EQ(SndIsIdPlaying(3), 0);

  const Vec4 moved = Vec4::Vec4XYZ(26, 0, 0);
  Ticks(1, moved);
  EXPECT_EQ(Ramp(0), 1);
  EXPECT_EQ(Ramp(2), -1);
  Ticks(14, moved);
  EXPECT_EQ(Ramp(0), 15);
  EXPECT_EQ(env.slots[0].lastVolume, 5333) << "(30 - 14) / 30 of the level, sent before the step";
  Ticks(15, moved);
  EXPECT_EQ(Ramp(0), 30);
  EXPECT_EQ(SndIsIdPlaying(1), 0) << "stopped at the end of its fade";
  EXPECT_EQ(Ramp(2), 0);
  EXPECT_EQ(SndIsIdPlaying(3), 1);
  EXPECT_EQ(Ramp(1), 0);
}

// Alone (or with one other), a source sounds only within 1000 units.
TEST_F(EnvSETest, ASingleSourceBeyondAThousandUnitsStaysSilent) {
  struct Case {
    float x;
    int32_t ramp;
  } const cases[] = {{1500.0f, 30}, {1000.0f, 30}, {999.0f, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    env.InitEnvSE(&table());
    AddPoint(0, c.x);
    Ticks(1);
    EXPECT_EQ(Ramp(0), c.ramp);
  }
  // Among more sources than may sound, the nearest sound however far.
  env.InitEnvSE(&table());
  AddPoint(0, 3000);
  AddPoint(1, 2000);
  AddPoint(2, 4000);
  Ticks(1);
  EXPECT_EQ(Ramp(0), -1);
  EXPECT_EQ(Ramp(1), -1);
  EXPECT_EQ(Ramp(2), 30);
}

TEST_F(EnvSETest, SourcesHeardEverywhereAreNeverCulled) {
  ASSERT_EQ(env.AddEnvSE(5, kEnvSEEverywhere, 6, 50, 1, 1.0f, nullptr, nullptr, -1), 1);
  EXPECT_EQ(Ramp(0), -1) << "switched on, it starts at once";
  AddPoint(0, 1);
  AddPoint(1, 2);
  AddPoint(2, 3);
  Ticks(30);
  EXPECT_EQ(Ramp(0), 0);
  EXPECT_EQ(Ramp(3), 30);
  const int channel = ChannelOf(6);
  ASSERT_GE(channel, 0);
  EXPECT_FALSE(Effect(channel).IsPlaced());
  EXPECT_EQ(env.slots[0].lastVolume, 5000);
  // Switched off it is silent like any other.
  env.SetEnvSEState(5, 0);
  EXPECT_EQ(Ramp(0), 1);
  Ticks(29);
  EXPECT_EQ(Ramp(0), 30);
  EXPECT_EQ(SndIsIdPlaying(6), 0);
}

// Adding a source heard everywhere again keeps its slot and its sound.
TEST_F(EnvSETest, ASourceHeardEverywhereAddedTwiceKeepsPlaying) {
  ASSERT_EQ(env.AddEnvSE(3, kEnvSEEverywhere, 4, 100, 1, 1.0f, nullptr, nullptr, -1), 1);
  Ticks(31);
  const int channel = ChannelOf(4);
  ASSERT_GE(channel, 0);
  const uint32_t started = Effect(channel).StartTick();
  ASSERT_EQ(env.AddEnvSE(3, kEnvSEEverywhere, 4, 80, 1, 1.0f, nullptr, nullptr, -1), 1);
  EXPECT_EQ(env.slots[1].kind, kEnvSEFree);
  EXPECT_EQ(Ramp(0), 0);
  Ticks(5);
  EXPECT_EQ(ChannelOf(4), channel);
  EXPECT_EQ(Effect(channel).StartTick(), started) << "not started again";
  EXPECT_EQ(SndCountPlaying("amb3"), 1);
  EXPECT_EQ(env.slots[0].lastVolume, 8000);

  // Re-added while fading out, it fades back in; a result of -1 would
  // start a sound that still plays, so it becomes -2.
  struct Case {
    int32_t ramp, becomes;
  } const cases[] = {{14, -2}, {10, -5}, {15, -1}, {30, -1}, {0, 0}, {-7, -7}};
  for (const Case& c : cases) {
    env.slots[0].ramp = c.ramp;
    ASSERT_EQ(env.AddEnvSE(3, kEnvSEEverywhere, 4, 80, 1, 1.0f, nullptr, nullptr, -1), 1);
    EXPECT_EQ(Ramp(0), c.becomes) << c.ramp;
  }
}

// A source switched off in the middle of its fade-in fades out from about
// where it was: through the play state, ramp -10 goes on from 5; switched
// off by the script command, from 10.
TEST_F(EnvSETest, SwitchingOffHalfwayThroughAFadeIn) {
  ASSERT_EQ(env.AddEnvSE(4, kEnvSEEverywhere, 5, 100, 1, 1.0f, nullptr, nullptr, -1), 1);
  Ticks(9);
  ASSERT_EQ(Ramp(0), -10);
  ASSERT_EQ(env.AddEnvSE(4, kEnvSEEverywhere, 5, 100, 0, 1.0f, nullptr, nullptr, -1), 1);
  Ticks(1);
  EXPECT_EQ(env.slots[0].lastVolume, 8333) << "sent at ramp 5";
  EXPECT_EQ(Ramp(0), 6);

  AddPoint(1, 5);
  Ticks(10);
  ASSERT_EQ(Ramp(1), -10);
  EXPECT_EQ(env.SetEnvSEState(1, 0), 0);
  EXPECT_EQ(Ramp(1), 10);
  Ticks(1);
  EXPECT_EQ(Ramp(1), 11);
  env.SetEnvSEState(1, 1);
  EXPECT_EQ(Ramp(1), 11) << "switched on, the culling brings it back";
  Ticks(1);
  EXPECT_EQ(Ramp(1), -18);
}

// The engine may take a steady sound back; the check that comes to each
// slot once every 32 ticks starts it again.
TEST_F(EnvSETest, AStoppedSteadySourceIsStartedAgain) {
  AddPoint(0, 10);
  AddPoint(1, 20);
  Ticks(31);
  ASSERT_EQ(Ramp(1), 0);
  SndStopEffect(2);
  Ticks(3);
  EXPECT_EQ(Ramp(1), 0) << "not its tick";
  global().kernel.AnimationClock = 33.7f;  // 33 mod 32 is slot 1
  Ticks(1);
  EXPECT_EQ(Ramp(0), 0) << "checked on another tick";
  EXPECT_EQ(Ramp(1), -1);
  Ticks(1);
  EXPECT_EQ(SndIsIdPlaying(2), 1);
}

TEST_F(EnvSETest, StopsFreesLevelsAndAFullTable) {
  AddPoint(0, 10);
  AddPoint(1, 20);
  const Vec4 at = Vec4::Vec4XYZ(30, 0, 0);
  ASSERT_EQ(env.AddEnvSE(2, 2, 1, 100, 1, 1.0f, &at, nullptr, -1), 1);  // shares sound id 1
  env.SetEnvSEVolumeLevel(4);
  Ticks(31);
  EXPECT_EQ(env.slots[0].lastVolume, 4400) << "100 x trunc(100 x 4 / 9)";
  env.SetEnvSEVolumeLevel(20);
  EXPECT_FLOAT_EQ(env.optionFactor, 1.0f);
  env.SetEnvSEVolumeLevel(-3);
  EXPECT_FLOAT_EQ(env.optionFactor, 0.0f);

  env.StopEnvSE(7);
  for (const EnvSESlot& s : env.slots) EXPECT_EQ(s.kind, kEnvSEFree);
  EXPECT_EQ(SndIsIdPlaying(1), 0);
  EXPECT_EQ(SndIsIdPlaying(2), 0);

  for (int i = 0; i < kEnvSESlots; ++i) AddPoint(0, 10);
  EXPECT_EQ(env.AddEnvSE(0, 2, 1, 100, 1, 1.0f, nullptr, nullptr, -1), 0);
}

// A path source sits at the point of its node's path nearest the listener.
TEST_F(EnvSETest, APathSourceFollowsItsNode) {
  auto node = std::make_unique<ModelNode>();
  node->m_local.SetIdentity();
  node->m_local.SetTranslation(Vec4::Vec4XYZ(5, 6, 7));
  const Vec4 far = Vec4::Vec4XYZ(1000, 0, 0);
  ASSERT_EQ(env.AddEnvSE(0, kEnvSEPath, 1, 100, 1, 1.0f, &far, node.get(), 3), 1);
  EXPECT_EQ(env.slots[0].boxIndex, -1);
  Ticks(1);
  EXPECT_EQ(env.slots[0].position.x, 5.0f);
  EXPECT_EQ(env.slots[0].position.z, 7.0f);
  EXPECT_EQ(Ramp(0), -1) << "placed near the listener, it sounds";
}

// Inside a turned box the source follows the listener and sits at its
// height held inside the box; outside, at the nearest point of the box.
TEST_F(EnvSEBoxTest, ABoxSourceSitsAtTheNearestPointOfItsBox) {
  EventBoxRecord& box = Box(0);
  box.shape = kEvBoxShapeBox;
  box.centre[0] = 100;
  box.centre[2] = 5;
  box.sizeX = 10;
  box.sizeY = 2;
  box.height = 4;
  box.angle = kHalfPi;
  EventBoxRecord& cylinder = Box(1);
  cylinder.shape = kEvBoxShapeCylinder;
  cylinder.sizeX = 9;  // radius 3
  cylinder.height = 2;
  struct Case {
    int box;
    Vec4 listener;
    Vec4 expected;
  } const cases[] = {
      {0, Vec4::Vec4XYZ(101, 5, 20), Vec4::Vec4XYZ(101, 5, 9)},
      {0, Vec4::Vec4XYZ(99, -9, 0), Vec4::Vec4XYZ(99, -9, 5)},
      {0, Vec4::Vec4XYZ(100, 20, 6), Vec4::Vec4XYZ(100, 10, 6)},
      {0, Vec4::Vec4XYZ(110, 0, 6), Vec4::Vec4XYZ(102, 0, 6)},
      {1, Vec4::Vec4XYZ(10, 0, 5), Vec4::Vec4XYZ(3, 0, 2)},
      {1, Vec4::Vec4XYZ(1, 1, -1), Vec4::Vec4XYZ(1, 1, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.listener.x << "," << c.listener.y << "," << c.listener.z);
    const Vec4 at = PlaceAt(c.box, c.listener);
    EXPECT_NEAR(at.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(at.y, c.expected.y, 1e-4f);
    EXPECT_NEAR(at.z, c.expected.z, 1e-4f);
  }
  // No such box: the source keeps its place.
  const Vec4 at = PlaceAt(7, Vec4::Vec4XYZ(1, 2, 3));
  EXPECT_EQ(at.x, 0.0f);
}

// Three areas that all hold the listener are equally near: the first two
// sound.
TEST_F(EnvSEBoxTest, EquallyNearSourcesSoundInSlotOrder) {
  for (int i = 0; i < 3; ++i) {
    Box(i).shape = kEvBoxShapeBox;
    Box(i).sizeX = Box(i).sizeY = Box(i).height = 10;
    ASSERT_EQ(env.AddEnvSE(i, kEnvSEBox, i + 1, 100, 1, 1.0f, nullptr, nullptr, i), 1);
  }
  Ticks(1, Vec4::Vec4XYZ(1, 1, 1));
  EXPECT_EQ(Ramp(0), -1);
  EXPECT_EQ(Ramp(1), -1);
  EXPECT_EQ(Ramp(2), 30);
}

TEST(CompareFloatPtrTest, OrdersByTheFloatsPointedAt) {
  const float values[] = {1.0f, 2.0f, 1.0f};
  EXPECT_EQ(CompareFloatPtr(&values[1], &values[0]), 1);
  EXPECT_EQ(CompareFloatPtr(&values[0], &values[2]), 0);
  EXPECT_EQ(CompareFloatPtr(&values[0], &values[1]), -1);
}
