// The light commands as a script thread runs them: lights on a node of a
// character's model or of the map model, their states from letters and
// their pulsing radius and colour ranges.
#include <gtest/gtest.h>

#include "core/math/point_light.h"
#include "model/model_node.h"
#include "tests/script/commands/char_command_fixture.h"
#include "tests/support/model_tree_builder.h"

namespace {

namespace mt = model_tree;

// Runs light commands as script text and reads the results back from the point light table. SetUp
// installs the commands and puts a small map model with one "lamp" node in map slot 0, which
// serves lights whose owner is not found. RunAll gives the script a single frame and expects it to
// have ended, so the table can be read straight afterwards. TearDown takes the map out of its slot
// before freeing it.
class LightCommandTest : public CharCommandTest {
protected:
  void SetUp() override {
    CharCommandTest::SetUp();
    InstallLightCommands(EventCommandTable);
    lights().Init(Vec4{});
    map = mt::Root("map");
    lamp = mt::Child(map, "lamp");
    world.main->mapRecord.models[0] = map;
  }
  void TearDown() override {
    world.main->mapRecord.models[0] = nullptr;
    mt::Free(map);
    CharCommandTest::TearDown();
  }
  PointLightTable& lights() { return world.main->pointLights; }
  // The name must belong to a light already made, since Find gives -1 for an unknown one and the
  // result is dereferenced.
  const PointLight& Light(const char* name) { return *lights().Get(lights().Find(name)); }
  void RunAll(const std::string& text) {
    Run(text);
    Frames(1);
    EXPECT_FALSE(Running()) << text;
  }

  ModelNode* map = nullptr;
  ModelNode* lamp = nullptr;
};

TEST_F(LightCommandTest, CreateLightBindsTheOwnersNodeOrTheMapsAndRepeatsTakeFurtherSlots) {
  auto* hero = new MovingChar("hero", 2);
  hero->motion.model = mt::Root();
  ModelNode* hand = mt::Child(hero->motion.model, "Bone_hand");
  RunAll(
      "CreateLight(\"hero\", \"glow\", \"Bone_hand\", 3.0) "
      "CreateLight(\"nobody\", \"street\", \"lamp\", 2.0) "
      "CreateLight(\"nobody\", \"street\", \"lamp\", 4.0) "
      "CreateLight(\"hero\", \"none\", \"Bone_foot\", 1.0)");
  // Four commands make three lights, because the hero's model has no "Bone_foot". The radius is
  // kept squared, so 3.0 reads back as 9.
  ASSERT_EQ(lights().Count(), 3);
  EXPECT_EQ(lights().Get(0)->node, &hand->m_world);
  EXPECT_FLOAT_EQ(lights().Get(0)->radiusSq, 9.0f);
  // A missing owner falls back to the map model; the second of a name is
  // another slot, which Find never reaches.
  EXPECT_EQ(lights().Get(1)->node, &lamp->m_world);
  EXPECT_EQ(lights().Get(2)->node, &lamp->m_world);
  EXPECT_EQ(lights().Find("street"), 1);
  EXPECT_FLOAT_EQ(lights().Get(2)->radiusSq, 16.0f);
  EXPECT_EQ(lights().Find("none"), -1) << "a missing node makes no light";
  mt::Free(hero->motion.model);
  // The test frees the model itself and clears the pointer, so deleting the hero does not meet a
  // freed tree.
  hero->motion.model = nullptr;
  delete hero;
}

TEST_F(LightCommandTest, WithoutAMapModelNoLightIsMade) {
  world.main->mapRecord.models[0] = nullptr;
  RunAll("CreateLight(\"nobody\", \"street\", \"lamp\", 2.0)");
  EXPECT_EQ(lights().Count(), 0);
}

TEST_F(LightCommandTest, StateLettersAreUpperCaseOnly) {
  struct Case {
    const char* letters;
    uint32_t on[4];
  } cases[] = {
      {"MN", {1, 0, 0, 1}}, {"mn", {0, 0, 0, 0}}, {"NEDM", {1, 1, 1, 1}}, {"xDy", {0, 1, 0, 0}}, {"", {0, 0, 0, 0}},
  };
  RunAll("CreateLight(\"nobody\", \"street\", \"lamp\", 2.0)");
  // The one light keeps its state between cases, so each command must set all four phases anew:
  // after "NEDM" turns them all on, "xDy" leaves only phase 1.
  for (const Case& c : cases) {
    RunAll(std::string("SetLightState(\"street\", \"") + c.letters + "\")");
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(Light("street").phaseOn[k], c.on[k]) << c.letters << " " << k;
  }
}

TEST_F(LightCommandTest, RadiusAndColourPulseBetweenCentreLessAndPlusHalfTheWidth) {
  RunAll(
      "CreateLight(\"nobody\", \"street\", \"lamp\", 2.0) "
      "SetLightRadius(\"street\", 4.0, 2.0, 99.0, 10.0, 4.0, 99.0, 60.0) "
      "SetLightColor(\"street\", 16744448, 1.0, 0.5, 99.0, 45.0) "
      "SetLightState(\"nowhere\", \"MDEN\")");
  const PointLight& l = Light("street");
  struct Case {
    const char* pulse;
    const LightPulse& p;
    float low, high, phase;
  } cases[] = {
      {"B", l.pulseB, 3.0f, 5.0f, 60.0f},
      {"A", l.pulseA, 8.0f, 12.0f, 60.0f},
      {"colour", l.colourPulse, 0.75f, 1.25f, 45.0f},
  };
  // The base is the low end and the amplitude the full width: centre 4 and width 2 give a base of
  // 3 and an amplitude of 2, so the top is 5.
  for (const Case& c : cases) {
    EXPECT_EQ(c.p.mode, 1u) << c.pulse;
    EXPECT_FLOAT_EQ(c.p.base, c.low) << c.pulse;
    EXPECT_FLOAT_EQ(c.p.base + c.p.amplitude, c.high) << c.pulse;
    EXPECT_FLOAT_EQ(c.p.phase, c.phase) << c.pulse;
    EXPECT_FLOAT_EQ(c.p.speed, 1.0f) << c.pulse;
  }
  // (1.0, 0.50196, 0.0, 1.0), halved by the table.
  EXPECT_FLOAT_EQ(l.colour.x, 0.5f);
  EXPECT_NEAR(l.colour.y, 0.50196f * 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(l.colour.z, 0.0f);
  EXPECT_FLOAT_EQ(l.colour.w, 0.5f);
  EXPECT_EQ(l.phaseOn[0], 0u) << "an unknown light changes nothing";
}

}  // namespace
