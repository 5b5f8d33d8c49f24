// The point light table: names, adding, finding and removing, the setters'
// index checks, the pulses, the day-phase fades and the reach test.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/math/matrix.h"
#include "core/math/point_light.h"

namespace {

// Drives a PointLightTable through its public calls and reads the outcome back from the light at
// each index. The fixture builds and initialises a new table for each test, so indices start at 0
// again. Add hands out the index that the setters take, and Update then works out intensity, pulse
// values, position and hidden from what they stored. The helpers hold everything else still, with
// one fixed point at the origin and one fixed set of hours, so that a test changes one thing at a
// time.
class PointLightTest : public ::testing::Test {
protected:
  void SetUp() override { table->Init(Vec4{1.0f, 2.0f, 3.0f, 4.0f}); }

  // A light of constant intensity 1, on in the phases given, at the origin
  // with a wide radius.
  int32_t Steady(const char* name, uint32_t morning, uint32_t day, uint32_t evening, uint32_t night) {
    const int32_t i = table->Add(name);
    // Base 1 with amplitude 0 gives a wave that adds nothing, so Intensity reads back the
    // day-phase factor itself.
    table->SetColorPulse(i, LightPulse{0, 1.0f, 0.0f, 0.0f, 0.0f});
    table->SetState(i, morning, day, evening, night);
    table->SetRadius(i, 100.0f);
    return i;
  }
  void Update(float hour) {
    const Vec4 at{0.0f, 0.0f, 0.0f, 1.0f};
    // These hours give four fades of two hours: night to morning from 4 to 6, morning to day from
    // 6 to 8, day to evening from 16 to 18, evening to night from 18 to 20.
    table->Update(1.0f, &at, hour, 4, 8, 16, 20, 18, 6);
  }
  float Intensity(int32_t i) const { return table->Get(i)->intensity; }

  std::unique_ptr<PointLightTable> table = std::make_unique<PointLightTable>();
};

TEST_F(PointLightTest, NamesKeepElevenCharactersAndFindMatchesWholeNamesOfUsedLights) {
  EXPECT_EQ(table->Add("lantern_hall_01"), 0);
  EXPECT_STREQ(table->Get(0)->name, "lantern_hal");
  // Add cuts the name it stores but Find does not cut its argument, so the long name no longer
  // finds its own light.
  EXPECT_EQ(table->Find("lantern_hall_01"), -1);
  EXPECT_EQ(table->Find("lantern_hal"), 0);
  EXPECT_EQ(table->Find("lantern"), -1);
  EXPECT_EQ(table->Add("torch"), 1);
  EXPECT_EQ(table->Find("torch"), 1);
  EXPECT_EQ(Intensity(1), 0.0f) << "a new light is used, not lit";
  EXPECT_EQ(table->Find(nullptr), -1);
}

TEST_F(PointLightTest, AFullTableAnswersMinusOneAndEverySetterIgnoresItAndIndicesFrom64) {
  // Equal names are not refused: each Add takes a slot of its own.
  for (int32_t i = 0; i < 64; ++i) EXPECT_EQ(table->Add("l"), i);
  EXPECT_EQ(table->Add("more"), -1);
  EXPECT_EQ(table->Count(), 64);
  const LightPulse pulse{0, 5.0f, 1.0f, 0.0f, 1.0f};
  const Mat44 node{};
  // -1 is what Add returns when full, so its result can go to a setter unchecked; 64 is the first
  // index past the table.
  for (const int32_t bad : {-1, 64, 1000}) {
    table->SetPos(bad, 1.0f, 2.0f, 3.0f);
    table->SetColor(bad, Vec4{1.0f, 1.0f, 1.0f, 1.0f});
    table->SetNode(bad, &node);
    table->SetState(bad, 1, 1, 1, 1);
    table->SetRadius(bad, 2.0f);
    table->SetColorPulse(bad, pulse);
    table->SetPulseA(bad, pulse);
    table->SetPulseB(bad, pulse);
    table->Remove(bad);
  }
  EXPECT_EQ(table->Count(), 64);
  for (int32_t i = 0; i < 64; ++i) {
    const PointLight& light = *table->Get(i);
    EXPECT_EQ(light.position.x, 0.0f) << i;
    EXPECT_EQ(light.radiusSq, 0.0f) << i;
    EXPECT_EQ(light.node, nullptr) << i;
  }
}

TEST_F(PointLightTest, RemovingSlotTwoOfFiveMovesTheRestDown) {
  const char* names[] = {"a", "b", "c", "d", "e"};
  for (const char* n : names) table->Add(n);
  table->SetRadius(3, 7.0f);
  table->Remove(2);
  EXPECT_EQ(table->Count(), 4);
  EXPECT_EQ(table->Find("c"), -1);
  EXPECT_EQ(table->Find("d"), 2);
  EXPECT_EQ(table->Find("e"), 3);
  // "d" had radius 7 at index 3, so finding 49 here shows that the settings moved along with the
  // name.
  EXPECT_EQ(table->Get(2)->radiusSq, 49.0f);
  // An intensity of -1 marks a free slot, while 0 is a dark light still in use.
  for (int32_t i = 4; i < 64; ++i) EXPECT_EQ(Intensity(i), -1.0f) << i;
  // A free slot removed changes no count.
  table->Remove(10);
  EXPECT_EQ(table->Count(), 4);
}

TEST_F(PointLightTest, SettersStoreHalfTheColourAndTheRadiusSquared) {
  const int32_t i = table->Add("x");
  table->SetColor(i, Vec4{1.0f, 0.5f, 0.25f, 2.0f});
  table->SetRadius(i, 3.0f);
  table->SetPos(i, 4.0f, 5.0f, 6.0f);
  const PointLight& light = *table->Get(i);
  EXPECT_EQ(light.colour.x, 0.5f);
  EXPECT_EQ(light.colour.y, 0.25f);
  EXPECT_EQ(light.colour.z, 0.125f);
  EXPECT_EQ(light.colour.w, 1.0f);
  EXPECT_EQ(light.radiusSq, 9.0f);
  EXPECT_EQ(light.position.z, 6.0f);
}

TEST_F(PointLightTest, PulsesRunATriangleOrCosineWaveOfThirtyTicksAtSpeedOne) {
  const int32_t i = Steady("p", 1, 1, 1, 1);
  table->SetColorPulse(i, LightPulse{0, 10.0f, 2.0f, 0.0f, 1.0f});
  table->SetPulseA(i, LightPulse{1, 10.0f, 2.0f, 0.0f, 1.0f});
  table->SetPulseB(i, LightPulse{7, 10.0f, 2.0f, 0.0f, 1.0f});
  Update(12.0f);
  // The phase is 1 after one tick: |2/30 - 1| = 0.9333, so the intensity is 10 + 2 x 0.9333 =
  // 11.867.
  EXPECT_FLOAT_EQ(Intensity(i), 10.0f + 2.0f * std::fabs(2.0f / 30.0f - 1.0f));
  EXPECT_FLOAT_EQ(table->Get(i)->pulseAValue, (std::cos(2.0f / 30.0f * 3.141593f) + 1.0f) * 2.0f * 0.5f + 10.0f);
  EXPECT_EQ(table->Get(i)->pulseBValue, 0.0f) << "other modes give 0";
  for (int tick = 2; tick <= 15; ++tick) Update(12.0f);
  EXPECT_FLOAT_EQ(Intensity(i), 10.0f) << "phase 15";
  for (int tick = 16; tick <= 30; ++tick) Update(12.0f);
  EXPECT_FLOAT_EQ(Intensity(i), 12.0f) << "phase 30";
}

TEST_F(PointLightTest, DayPhasesFadeLightsThroughTheMorningAndTheEvening) {
  struct Case {
    float hour;
    float nightOnly, dayOnly, always;
  };
  // At 4.5 a quarter of the fade from 4 to 6 has passed, which leaves the night light 1 - 0.5 / 2
  // = 0.75.
  const Case cases[] = {
      {19.0f, 0.5f, 0.0f, 1.0f},  {5.0f, 0.5f, 0.0f, 1.0f},  {12.0f, 0.0f, 1.0f, 1.0f},
      {2.0f, 1.0f, 0.0f, 1.0f},   {7.0f, 0.0f, 0.5f, 1.0f},  {17.0f, 0.0f, 0.5f, 1.0f},
      {21.0f, 1.0f, 0.0f, 1.0f},  {4.5f, 0.75f, 0.0f, 1.0f},
  };
  const int32_t night = Steady("night", 0, 0, 0, 1);
  const int32_t day = Steady("day", 0, 1, 0, 0);
  const int32_t always = Steady("always", 1, 1, 1, 1);
  for (const Case& c : cases) {
    Update(c.hour);
    EXPECT_FLOAT_EQ(Intensity(night), c.nightOnly) << c.hour;
    EXPECT_FLOAT_EQ(Intensity(day), c.dayOnly) << c.hour;
    EXPECT_FLOAT_EQ(Intensity(always), c.always) << c.hour;
    EXPECT_EQ(table->Get(night)->hidden, c.nightOnly > 0.0f ? 0u : 1u) << c.hour;
  }
}

TEST_F(PointLightTest, ALightExactlyAtItsRadiusIsShownAndFollowsItsNode) {
  const int32_t i = Steady("r", 1, 1, 1, 1);
  table->SetRadius(i, 5.0f);
  Mat44 node{};
  node.SetIdentity();
  // Elements 12 and 13 are the translation: 9 + 16 = 25 equals the squared radius.
  node.m[12] = 3.0f;
  node.m[13] = 4.0f;
  table->SetNode(i, &node);
  Update(12.0f);
  EXPECT_EQ(table->Get(i)->position.x, 3.0f);
  EXPECT_EQ(table->Get(i)->hidden, 0u) << "at the radius";
  // The table reads through the node pointer at each Update, so no second SetNode is needed; 9 +
  // 16.0801 now exceeds 25.
  node.m[13] = 4.01f;
  Update(12.0f);
  EXPECT_EQ(table->Get(i)->hidden, 1u) << "just beyond it";
}

TEST_F(PointLightTest, AColourPulseBelowZeroFreesTheLight) {
  const int32_t i = Steady("dark", 1, 1, 1, 1);
  // The wave adds at most 1 to -5, so the intensity stays negative, which is the mark of a free
  // slot.
  table->SetColorPulse(i, LightPulse{0, -5.0f, 1.0f, 0.0f, 1.0f});
  Update(12.0f);
  EXPECT_LT(Intensity(i), 0.0f);
  EXPECT_EQ(table->Find("dark"), -1);
  table->Clear();
  EXPECT_EQ(table->Count(), 0);
  EXPECT_EQ(Intensity(0), -1.0f);
}

}  // namespace
