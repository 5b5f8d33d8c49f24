// The appearance commands: fades, colour pulses, hidden nodes, the
// character's own lights, emotion balloons and the effects they attach.
#include <gtest/gtest.h>

#include <cstring>

#include "actor/char_light.h"
#include "effect/emotion_balloon.h"
#include "game/effects/char_effect.h"
#include "model/model_node.h"
#include "tests/game/effects/effect_scene_fixture.h"
#include "tests/script/commands/char_command_fixture.h"
#include "tests/script/commands/command_call.h"
#include "tests/support/model_tree_builder.h"
#include "tests/support/played_sounds.h"

namespace {

namespace mt = model_tree;

// Runs appearance commands against live characters and checks the fields they change, in two ways.
// The first fixture goes through the whole script path: RunAll loads the text, starts it as a
// thread and steps one frame, in which the commands find their character by name. The second calls
// single handlers through a CommandTable in an effect scene and then inspects the effect slots.
// Characters made with new belong to their test, which deletes them and first detaches any lights
// or model it lent them.
class AppearanceCommandTest : public CharCommandTest {
protected:
  void SetUp() override {
    CharCommandTest::SetUp();
    InstallAppearanceCommands(EventCommandTable);
    sounds = std::make_unique<PlayedSounds>(world.game->soundTable);
    EmoBalloonInit(&balloons(), world.game.get());
  }
  // Undone in the reverse order of SetUp: the balloons go while the sound recorder and the game
  // they were set up with still exist.
  void TearDown() override {
    EmoBalloonRelease(&balloons());
    sounds.reset();
    CharCommandTest::TearDown();
  }
  // One frame has to be enough for the whole text, so a command that held the thread would fail
  // here. StopAll then frees thread 1 for the next call, even after such a failure.
  void RunAll(const std::string& text, CArrangeBase* owner = nullptr) {
    Run(text, owner);
    Frames(1);
    EXPECT_FALSE(Running()) << text;
    threads.StopAll();
  }
  EmotionBalloonMgr& balloons() { return world.main->balloons; }
  // A closing balloon still occupies its slot but is left out, so a stop command shows its result
  // in the same frame.
  std::vector<const EmoBalloon*> Open() {
    std::vector<const EmoBalloon*> open;
    for (const EmoBalloon& b : balloons().balloons)
      if (b.state != kEmoFree && b.state != kEmoClosing) open.push_back(&b);
    return open;
  }

  std::unique_ptr<PlayedSounds> sounds;
};

TEST_F(AppearanceCommandTest, ChrAlphaStepsTowardTheTargetOrSetsItAtOnce) {
  struct Case {
    const char* command;
    float alpha, target, step;
  } cases[] = {
      {"ChrAlpha(\"hero\", 0.0, 30)", 1.0f, 0.0f, 1.0f / 30.0f},
      {"ChrAlpha(\"hero\", 0.0, 0)", 0.0f, 0.0f, 0.5f},
      {"ChrAlpha(\"hero\", 0.9995, 30)", 0.9995f, 0.9995f, 0.5f},
      {"ChrAlpha(\"hero\", 0.5, -4)", 0.5f, 0.5f, 0.5f},
      // Looked up without an owner: "this" is nobody.
      {"ChrAlpha(\"this\", 0.0, 0)", 1.0f, 1.0f, 0.5f},
  };
  // With 30 frames to go from 1 to 0, the value stays at 1 and the step becomes 1/30, without a
  // sign. With zero or negative frames, or a difference as small as 0.0005, value and target are
  // set together and the step is not touched.
  for (const Case& c : cases) {
    auto* hero = new MovingChar("hero", 2);
    hero->motion.easedValue = hero->motion.alphaTarget = 1.0f;
    // No command here yields 0.5, so finding it afterwards means the step was left alone.
    hero->motion.alphaStep = 0.5f;
    // The hero is the owner in every case; without that, "this" leaving it unchanged would prove
    // nothing.
    RunAll(c.command, hero);
    EXPECT_FLOAT_EQ(hero->motion.easedValue, c.alpha) << c.command;
    EXPECT_FLOAT_EQ(hero->motion.alphaTarget, c.target) << c.command;
    EXPECT_FLOAT_EQ(hero->motion.alphaStep, c.step) << c.command;
    delete hero;
  }
}

TEST_F(AppearanceCommandTest, ColourAndSpecularDriveTheirOwnPulses) {
  auto* hero = new MovingChar("hero", 2);
  // Both commands run in one text before anything is checked, so a pulse shared between them would
  // show the second one's values.
  RunAll(
      "ChrColor(\"hero\", 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 2, 3, 4) "
      "ChrSpecular(\"hero\", 0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 5, 6, 7)");
  const ColorFade& colour = hero->motion.colourPulse;
  const ColorFade& specular = hero->motion.specularPulse;
  // Scaled by 0.75 as the records' flags are clear.
  EXPECT_FLOAT_EQ(colour.colourA.x, 0.75f);
  EXPECT_FLOAT_EQ(colour.colourB.y, 0.75f);
  // The last three arguments are fade in, hold and fade out, in that order: 2, 3, 4 for the colour
  // and 5, 6, 7 for the specular.
  EXPECT_FLOAT_EQ(colour.fadeIn, 2.0f);
  EXPECT_FLOAT_EQ(colour.fadeOut, 4.0f);
  EXPECT_FLOAT_EQ(specular.colourA.z, 0.75f);
  EXPECT_FLOAT_EQ(specular.hold, 6.0f);
  EXPECT_FLOAT_EQ(hero->motion.tintPulse.fadeIn, 0.0f) << "the other pulses stay";
  delete hero;
}

TEST_F(AppearanceCommandTest, LightsAreSetWithinTheCharactersCountOnly) {
  auto* hero = new MovingChar("hero", 2);
  LightSetCalc lights[2]{};
  hero->motion.lights = lights;
  hero->motion.lightCount = 2;
  // Indices 2 and -1 lie just outside the two lights and must be ignored. The first colour,
  // 16744448, is 0xFF8000, which splits into red 255, green 128 and blue 0.
  RunAll(
      "ChrLightColor(\"hero\", 1, 16744448, 2.0, 0.5, 3.0) "
      "ChrLightColor(\"hero\", 2, 255, 9.0, 9.0, 9.0) "
      "ChrLightColor(\"hero\", -1, 255, 9.0, 9.0, 9.0) "
      "ChrLightRadius(\"hero\", 0, 4.0, 1.0, 2.0, 0.5, 0.25, 3.0) "
      "ChrLightState(\"hero\", 0, 1, 1)");
  EXPECT_EQ(lights[1].colour[0], 255);
  EXPECT_EQ(lights[1].colour[1], 128);
  EXPECT_EQ(lights[1].colour[2], 0);
  EXPECT_FLOAT_EQ(lights[1].baseBrightness, 2.0f);
  EXPECT_EQ(lights[0].colour[2], 0) << "index -1 is outside";
  EXPECT_FLOAT_EQ(lights[0].baseRadius, 4.0f);
  EXPECT_FLOAT_EQ(lights[0].baseAttenuation, 0.5f);
  EXPECT_EQ(lights[0].state, 1);
  EXPECT_EQ(lights[0].dayIndependent, 1);
  // The array lives on the test's stack, so the character lets go of it before its destructor
  // runs.
  hero->motion.lights = nullptr;
  hero->motion.lightCount = 0;
  delete hero;
}

TEST_F(AppearanceCommandTest, NodeHideOnTheNodeOrWithItsChildren) {
  auto* hero = new MovingChar("hero", 2);
  hero->motion.model = mt::Root();
  ModelNode* arm = mt::Child(hero->motion.model, "Bone_arm");
  ModelNode* hand = mt::Child(arm, "Bone_hand");
  RunAll("ChrNodeHide(\"hero\", \"Bone_arm\", 1, 0)");
  EXPECT_NE(arm->m_attr & 0x20, 0u);
  EXPECT_EQ(hand->m_attr & 0x20, 0u);
  RunAll("ChrNodeHide(\"hero\", \"Bone_arm\", 1, 1)");
  EXPECT_NE(hand->m_attr & 0x20, 0u);
  // The unknown bone comes last on purpose: if it stood for the root, as it does for the effect
  // commands, hiding with children would set the bit again on all three nodes.
  RunAll("ChrNodeHide(\"hero\", \"Bone_arm\", 0, 1) ChrNodeHide(\"hero\", \"Bone_leg\", 1, 1)");
  EXPECT_EQ(arm->m_attr & 0x20, 0u);
  EXPECT_EQ(hand->m_attr & 0x20, 0u);
  EXPECT_EQ(hero->motion.model->m_attr & 0x20, 0u);
  // The tree was built by the test, so it is freed here and the pointer cleared before the
  // character is deleted.
  mt::Free(hero->motion.model);
  hero->motion.model = nullptr;
  delete hero;
}

TEST_F(AppearanceCommandTest, EmotionBalloonsSoundUnlessSilent) {
  auto* hero = new MovingChar("hero", 2);
  struct Case {
    const char* command;
    bool sounds;
    float size;
    uint8_t loops;
  } cases[] = {
      {"Emotion(\"hero\", 2.0, 0, 3, 0, -2)", true, 1.0f, 0},
      {"EmotionEx(\"hero\", 2.0, 0, 3, 4, 2, 0, 1.5)", false, 1.5f, 2},
      {"EmotionEx(\"hero\", 2.0, 0, 3, 4, 2, 5, 1.5)", true, 1.5f, 2},
  };
  // The loop count of -2 must be stored as 0; put straight into the 8-bit field it would read 254.
  // In EmotionEx the seventh argument decides the sound, 0 for none, and the eighth is the size.
  for (const Case& c : cases) {
    // Balloons and sounds from the case before are cleared, so that the single balloon and the
    // recorded ids belong to this command alone.
    EmoBalloonResetAll(&balloons());
    sounds->Tick();
    sounds->Clear();
    RunAll(c.command);
    ASSERT_EQ(Open().size(), 1u) << c.command;
    const EmoBalloon& b = *Open()[0];
    EXPECT_EQ(b.owner, hero) << c.command;
    EXPECT_FLOAT_EQ(b.offset[2], 2.0f) << c.command;
    EXPECT_FLOAT_EQ(b.size, c.size) << c.command;
    EXPECT_EQ(b.loopsWanted, c.loops) << c.command;
    EXPECT_EQ(sounds->Ids().empty(), !c.sounds) << c.command;
  }
  delete hero;
}

TEST_F(AppearanceCommandTest, StopEmotionClosesByNameAndAnUnknownNameClosesAll) {
  auto* hero = new MovingChar("hero", 2);
  auto* pal = new MovingChar("pal", 2);
  struct Case {
    const char* name;
    size_t open;
  } cases[] = {{"hero", 2}, {"nobody", 0}, {"ALL", 0}, {"PARTYALL", 2}};
  // Only pal is in the active party, so "PARTYALL" closes one balloon of the three and leaves two.
  JoinParty(pal, 0, 3);
  for (const Case& c : cases) {
    EmoBalloonResetAll(&balloons());
    // No character is called "x", yet its command opens a balloon as well; closing all has to
    // reach that one too.
    RunAll("Emotion(\"hero\", 1.0, 0, 3, 2, 0) Emotion(\"pal\", 1.0, 0, 3, 2, 0) Emotion(\"x\", 1.0, 0, 3, 2, 0)");
    ASSERT_EQ(Open().size(), 3u);
    RunAll(std::string("StopEmotion(\"") + c.name + "\")");
    EXPECT_EQ(Open().size(), c.open) << c.name;
  }
  delete hero;
  delete pal;
}

// The effect commands, called as the executor calls them.
class AppearanceEffectTest : public EffectSceneTest {
protected:
  static constexpr int32_t kFx = 500;
  void SetUp() override {
    EffectSceneTest::SetUp();
    Define({{}}, {kFx});
  }
  // Returns the highest slot in use, which is the newest effect as long as slots fill upward and
  // none is freed in between.
  EfxObject* Last() {
    for (int32_t i = kEfxSlotCount - 1; i >= 0; --i)
      if (game.efx.slots[i].def != nullptr) return &Object(i);
    return nullptr;
  }
  int32_t Live() {
    int32_t n = 0;
    for (int32_t i = 0; i < kEfxSlotCount; ++i) n += game.efx.slots[i].def != nullptr ? 1 : 0;
    return n;
  }
  CommandAnswer Run(uint16_t opcode, const std::vector<CommandArg>& values) { return table.Run(opcode, values); }
  CCharMgr* Named(const char* name, uint32_t kind, float hp = 10.0f) {
    CCharMgr* c = kind == 1 ? Make<CPlayer>(kind, {}, hp) : Make(kind, {}, hp);
    std::strncpy(c->name, name, sizeof c->name - 1);
    return c;
  }

  // Holds this one family alone; an opcode of another family would find a null handler.
  CommandTable table{&InstallAppearanceCommands};
};

TEST_F(AppearanceEffectTest, UnknownNodesStandForTheModelRoot) {
  CCharMgr* hero = Named("hero", 2);
  hero->motion.model = mt::Root();
  ModelNode* hand = mt::Child(hero->motion.model, "Bone_hand");
  const CommandAnswer answer = Run(kEvChrEffect2, {"hero", kFx, "Bone_hand", "Bone_none", 0.0f, 0, 0, 1.0f, 0.0f, 0});
  EXPECT_EQ(answer.advance, 1);
  EXPECT_EQ(answer.goOn, 1u);
  EfxObject* fx = Last();
  ASSERT_NE(fx, nullptr);
  // Addresses are compared, not contents: the effect points at the node's own world matrix and so
  // follows it as it moves.
  EXPECT_EQ(fx->attachA, &hand->m_world);
  EXPECT_EQ(fx->attachB, &hero->motion.model->m_world);
  mt::Free(hero->motion.model);
  hero->motion.model = nullptr;
}

TEST_F(AppearanceEffectTest, TheRequestCarriesTheSideTheValuesAndTheLargerLayerValues) {
  struct Case {
    const char* name;
    uint32_t kind;
    uint32_t attributes;
    uint8_t side;
  } cases[] = {
      {"npc", 2, 0, 12},
      {"beast", 4, 0, 3},
      {"all", 4, 0x10000000, 7},
  };
  for (const Case& c : cases) {
    CCharMgr* hero = Named(c.name, c.kind);
    // The larger stop time is in layer 1 and the larger slow time in layer 0, so each maximum has
    // to be taken separately: 9 and 6, not a pair from one layer.
    hero->layers[0].hitStopTime = 4;
    hero->layers[1].hitStopTime = 9;
    hero->layers[0].hitSlowTime = 6;
    hero->layers[1].hitSlowTime = 2;
    // The two values 0.25 and 0.75 arrive swapped, the second as valueA. The last argument carries
    // the attributes, whose 0x10000000 turns the side of a kind 4 character from 3 into 7.
    Run(kEvChrEffect, {c.name, kFx, 0.0f, 0.0f, 1.0f, 0.0f, 0, 0, 0, 0.25f, 0.75f, static_cast<int32_t>(c.attributes)});
    EfxObject* fx = Last();
    ASSERT_NE(fx, nullptr) << c.name;
    const EffectHitInfo& info = fx->hitInfo;
    EXPECT_EQ(info.side, c.side) << c.name;
    EXPECT_EQ(info.attacker, hero) << c.name;
    EXPECT_FLOAT_EQ(info.valueA, 0.75f) << c.name;
    EXPECT_FLOAT_EQ(info.valueB, 0.25f) << c.name;
    EXPECT_EQ(info.valueE, 9) << c.name;
    EXPECT_EQ(info.valueF, 6) << c.name;
    EXPECT_FLOAT_EQ(info.valueG, 1.0f) << c.name;
  }
}

TEST_F(AppearanceEffectTest, TheFallenAndMembersWithTheLastBlockWordSetGetNoEffect) {
  struct Case {
    const char* name;
    uint32_t kind;
    float hp;
    int32_t hidden;
    bool effect;
  } cases[] = {
      {"npc", 2, 10.0f, 0, true},     {"fallen", 2, 0.5f, 0, false}, {"member", 1, 10.0f, 0, true},
      {"away", 1, 10.0f, 1, false},   {"beast", 4, 10.0f, 1, true},
  };
  for (const Case& c : cases) {
    CCharMgr* hero = Named(c.name, c.kind, c.hp);
    // Every character is entered as member 2 whatever its kind, so the flag alone cannot decide:
    // it stops "away", of kind 1, but not "beast", of kind 4. "fallen" gets no effect although its
    // hp is 0.5, not 0.
    main.ActiveParty[0] = 2;
    game.partyChars.entries[2].character = hero;
    main.members[2].hidden = c.hidden;
    // Effects of earlier cases stay in their slots, so the difference is what counts.
    const int32_t before = Live();
    Run(kEvChrEffect, {c.name, kFx, 0.0f, 0.0f, 1.0f, 0.0f, 0, 0, 0, 1.0f, 0.0f, 0});
    EXPECT_EQ(Live() - before, c.effect ? 1 : 0) << c.name;
  }
  // The party entry must not keep pointing at a character of this test once the scene is taken
  // down.
  game.partyChars.entries[2].character = nullptr;
}

}  // namespace
