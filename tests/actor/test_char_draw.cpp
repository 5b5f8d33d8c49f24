// Character drawing read back from the headless recording: the model's
// colours from the constants its draw uploads, the shadow's vertices and
// the light volumes' states and constants.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "actor/char_light.h"
#include "actor/char_mgr.h"
#include "actor/player.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/cue/command_cue.h"
#include "graphics/device/shader.h"
#include "render/model_view.h"
#include "render/tex_mgr_y.h"
#include "render/vertex2d.h"
#include "tests/support/model_draw_fixture.h"
#include "tests/support/recorded_draws.h"
#include "tests/support/render_state_log.h"
#include "tests/support/test_game.h"

namespace {

// The fixture owns the models: a character lets go of its own before the
// base destructor would free it.
struct DrawnChar : CCharMgr {
  ~DrawnChar() override { motion.model = nullptr; }
};
struct DrawnPlayer : CPlayer {
  ~DrawnPlayer() override { motion.model = nullptr; }
};

class CharDrawTest : public ModelDrawTest {
protected:
  // SetUp casts tex to CTexMgr_Y without a check, so the manager made here must be of that type.
  CTexMgr* NewTexMgr() override { return new CTexMgr_Y(); }

  void SetUp() override {
    ModelDrawTest::SetUp();
    game.kernel = gs.get();
    game.texMgr = static_cast<CTexMgr_Y*>(tex.get());
    // The size matters to the shadow test: its expected u of 0.001953125 is 1/512 and its v of
    // 0.998046875 is 511/512, one texel inside the edges of this texture.
    game.gameTextures[kGameTexSystem01] = tex->Create("system01", 512, 512, nullptr, nullptr, 0, 0);
    // With identity camera matrices, world coordinates reach the uploaded constants unchanged, so
    // tests can compare them with plain positions.
    for (Mat44& block : main.camera.blocks) block.SetIdentity();
    stateLog.Attach(*gs);
    Mark();
  }
  void TearDown() override {
    // The log lets go of the graphics system before the base teardown, the reverse of the order in
    // SetUp.
    stateLog.Detach();
    tex->Release(game.gameTextures[kGameTexSystem01], 1);
    // A negative slot means that the test made no light volume texture.
    if (game.lightVolumeTexture >= 0) tex->Release(game.lightVolumeTexture, 1);
    ModelDrawTest::TearDown();
  }

  // A character with a one-triangle model that the visibility rule lets
  // through, in plain white at full activity.
  ModelNode* Visible(CCharMgr& c, uint32_t kind = 4) {
    ModelNode* root = NewModel("chr");
    GiveMesh(Add(root, "body"));
    Flatten(root);
    c.kind = kind;
    c.motion.model = root;
    c.motion.drawn = 1;
    // The base colour and the pulse's current colour are both white, so a colour other than white
    // in a draw comes from the effect under test.
    c.motion.tintColor = c.motion.tintPulse.current = {1.0f, 1.0f, 1.0f, 1.0f};
    // 10 is full activity: the alpha is the level over 10, so 5 gives 0.5.
    c.motion.activityLevel = 10.0f;
    c.motion.easedValue = 1.0f;
    return root;
  }

  RenderStateLog stateLog;
  // A reference into stateLog, so it has to be declared after it. In the same way world comes
  // before game and main, which refer to what it holds.
  std::vector<CueRenderState>& sent = stateLog.sent;
  TestGame world;
  CGame& game = *world.game;
  GameMain& main = *world.main;
};

// Alpha is left out on purpose; tests that care about w check it on its own line.
void ExpectRgb(const Vec4& v, float r, float g, float b, const char* what) {
  EXPECT_FLOAT_EQ(v.x, r) << what;
  EXPECT_FLOAT_EQ(v.y, g) << what;
  EXPECT_FLOAT_EQ(v.z, b) << what;
}

// An inactive character stays hidden unless an event runs, scene framing shows its kind or its own
// 0x400 bit is set. The other causes hide an active one too: drawn at 0, the 0x4 bit, or
// outOfView, which counts only while altView is set.
TEST_F(CharDrawTest, VisibilityRule) {
  struct Row {
    uint32_t kind;
    uint8_t inactive;
    uint32_t ownBits, gameBits;
    uint8_t drawn;
    int32_t altView;
    uint8_t outOfView;
    bool shown;
  } rows[] = {
      {4, 0, 0, 0, 1, 0, 0, true},
      {8, 1, 0, 0, 1, 0, 0, false},           // a hidden field object
      {8, 1, 0, kStateEvent, 1, 0, 0, true},  // ... shown while an event runs
      {1, 1, 0, kStateSceneFraming, 1, 0, 0, true},  // a hidden party member in scene framing
      {4, 1, 0, kStateSceneFraming, 1, 0, 0, false},  // but not a monster
      {4, 1, 0x400, 0, 1, 0, 0, true},        // its own 0x400 shows it
      {4, 0, 0, 0, 0, 0, 0, false},           // not posed this frame
      {4, 0, 0x4, 0, 1, 0, 0, false},
      {4, 0, 0, 0, 1, 1, 1, false},           // out of the alternate view
      {4, 0, 0, 0, 1, 0, 1, true},
  };
  for (const Row& r : rows) {
    DrawnChar c;
    Visible(c, r.kind);
    c.motion.inactive = r.inactive;
    c.motion.stateBits = r.ownBits;
    c.motion.drawn = r.drawn;
    c.motion.outOfView = r.outOfView;
    game.EventStateBits = r.gameBits;
    main.altView = r.altView;
    // Draw returns 1 for hidden rows as well, so its result does not tell whether something was
    // drawn; the recording does.
    EXPECT_EQ(c.Draw(nullptr, nullptr, 0), 1);
    EXPECT_EQ(Draws().size(), r.shown ? 1u : 0u) << "kind " << r.kind << " inactive " << int{r.inactive} << " bits "
                                                  << r.ownBits << "/" << r.gameBits << " drawn " << int{r.drawn};
    // Each row builds its own model, so the roots are released before the next one. The character
    // must not use its model after this; its destructor just clears the pointer.
    ReleaseRoots();
  }
  game.EventStateBits = 0;
  main.altView = 0;
}

// The first timer in the rule's own order wins, not the lowest index: with 3 and 0 both running,
// the colours of 3 are used. Timers 11 and 9 leave the multiplier white but still clear the
// addend.
TEST_F(CharDrawTest, AilmentTintsFirstRunningTimerOnly) {
  struct Row {
    std::vector<int> timers;
    Vec4 d, e;
  } rows[] = {
      {{3, 0}, {1.0f, 0.5f, 0.5f, 1.0f}, {0.05f, 0.0f, 0.0f, 0.0f}},  // flame over poison
      {{0}, {1.0f, 0.5f, 1.0f, 1.0f}, {0.05f, 0.0f, 0.05f, 0.0f}},
      {{4, 6}, {0.6f, 0.6f, 1.0f, 1.0f}, {0.04f, 0.04f, 0.08f, 0.0f}},
      {{6, 5}, {0.4f, 0.8f, 0.4f, 1.0f}, {0.0f, 0.05f, 0.0f, 0.0f}},
      {{2}, {0.6f, 0.5f, 0.1f, 1.0f}, {0.05f, 0.05f, 0.0f, 0.0f}},
      {{11, 9}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
      {{8}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.05f, 0.0f, 0.0f, 0.0f}},
  };
  for (const Row& r : rows) {
    DrawnChar c;
    Visible(c);
    // A non-zero offset makes the second colour visible as a factor. For the flame row the red
    // addend is 0.1 x 0.05 = 0.005, and green and blue drop from 0.1 to 0.
    c.motion.tintOffset = {0.1f, 0.1f, 0.1f, 0.0f};  // a tint row's 0 clears it
    for (int t : r.timers) c.motion.ailments.timers[t] = 5.0f;
    c.Draw(nullptr, nullptr, 0);
    // Draws returns what was recorded since its last call, so each row sees just its own draw.
    const std::vector<SeenDraw> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    ExpectRgb(c.motion.drawColour, r.d.x, r.d.y, r.d.z, "draw colour");
    ExpectRgb(draws[0].mul, r.d.x, r.d.y, r.d.z, "model multiplier");
    // The second colour's factors scale the third colour's 0.1.
    ExpectRgb(draws[0].add, 0.1f * r.e.x, 0.1f * r.e.y, 0.1f * r.e.z, "model addend");
    ReleaseRoots();
  }
}

// The stun timer runs in both rounds; what decides is whether layer 0 plays the animation cached
// as the swoon. 7 matches the cached number and 3 does not.
TEST_F(CharDrawTest, StunTintsOnlyDuringTheSwoon) {
  for (const int32_t playing : {7, 3}) {
    DrawnChar c;
    Visible(c);
    c.cachedAnims[kAnimSwoon] = 7;
    c.layers[0].curAnim = playing;
    c.motion.stunTimers[0] = 10.0f;
    c.Draw(nullptr, nullptr, 0);
    const std::vector<SeenDraw> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    if (playing == 7) {
      ExpectRgb(draws[0].mul, 0.8f, 0.8f, 0.4f, "stunned");
      // Unlike the ailment tints, this addend does not scale tintOffset: the offset is left alone
      // here and adds 0 in the other round, yet 0.15 arrives in full.
      ExpectRgb(draws[0].add, 0.15f, 0.15f, 0.0f, "stunned");
    } else {
      ExpectRgb(draws[0].mul, 1.0f, 1.0f, 1.0f, "other animation");
      ExpectRgb(draws[0].add, 0.0f, 0.0f, 0.0f, "other animation");
    }
    ReleaseRoots();
  }
}

TEST_F(CharDrawTest, ActivityFadesTheAlphaAndZeroDrawsNothingButKeepsTheColour) {
  DrawnChar c;
  Visible(c);
  c.motion.activityLevel = 5.0f;
  c.Draw(nullptr, nullptr, 0);
  std::vector<SeenDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_FLOAT_EQ(draws[0].mul.w, 0.5f);

  // Zero activity skips the model but not the colour update. DrawShadow reads drawColour, so a
  // stale alpha here would leave a shadow under a character that has vanished.
  c.motion.activityLevel = 0.0f;
  c.motion.tintColor = {0.5f, 0.25f, 1.0f, 1.0f};
  c.Draw(nullptr, nullptr, 0);
  EXPECT_TRUE(Draws().empty());
  ExpectRgb(c.motion.drawColour, 0.5f, 0.25f, 1.0f, "stored");
  EXPECT_EQ(c.motion.drawColour.w, 0.0f);

  // A dying character fades by its death fade unless its corpse holds.
  c.motion.activityLevel = 10.0f;
  // With the activity back at full, the alpha of 0.5 can come from the death fade alone. A
  // corpseHold above zero then overrides that fade and restores 1.0, though deathTimer and
  // deathFade are unchanged.
  c.motion.deathTimer = 3.0f;
  c.motion.deathFade = 0.5f;
  c.Draw(nullptr, nullptr, 0);
  EXPECT_FLOAT_EQ(c.motion.drawColour.w, 0.5f);
  c.motion.corpseHold = 1.0f;
  c.Draw(nullptr, nullptr, 0);
  EXPECT_FLOAT_EQ(c.motion.drawColour.w, 1.0f);
  // Uses up the draws of the two death cases, whose stored colour was all that mattered.
  Draws();
}

// The flash is on while the number of whole eights in the timer is odd: 8.5 and 15.9 hold one and
// 24.0 holds three, so they add 0.3, while 7.5 holds none and 16.0 two, so they add nothing.
TEST_F(CharDrawTest, LeaderFlashesInSpansOfEightTicks) {
  DrawnChar c;
  Visible(c);
  game.ControlledCharacter = &c;
  const struct {
    float timer;
    float add;
  } rows[] = {{8.5f, 0.3f}, {15.9f, 0.3f}, {7.5f, 0.0f}, {16.0f, 0.0f}, {24.0f, 0.3f}, {0.0f, 0.0f}};
  for (const auto& r : rows) {
    main.leaderBlink = r.timer;
    c.Draw(nullptr, nullptr, 0);
    const std::vector<SeenDraw> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FLOAT_EQ(draws[0].add.x, r.add) << r.timer;
  }
  // The character is a local, so the game must drop its pointer before the test ends.
  game.ControlledCharacter = nullptr;
  main.leaderBlink = 0.0f;
}

// Height is measured from the ground point at z = 1 and its effect stops at 6. On the ground the
// half size is 2 and the alpha 153, which is 0.6 x 255; from height 6 up they are 3 and 12. At z =
// 4, half way, the size is 2.5 and the alpha 0.325 x 255 = 82.875, cut to 82.
TEST_F(CharDrawTest, ShadowBlobFadesAndGrowsWithHeight) {
  DrawnChar c;
  c.motion.drawn = 1;
  // DrawShadow takes the colour that Draw would have stored. Draw is not called here and there is
  // no model, so it is set by hand.
  c.motion.drawColour = {1.0f, 1.0f, 1.0f, 1.0f};
  c.motion.shadowSize = 2.0f;
  c.motion.lastGroundPoint = {10.0f, 20.0f, 1.0f, 1.0f};
  const struct {
    float z;
    uint8_t alpha;
    float half;
  } rows[] = {{1.0f, 153, 2.0f}, {7.0f, 12, 3.0f}, {20.0f, 12, 3.0f}, {4.0f, 82, 2.5f}};
  Mat44 id;
  id.SetIdentity();
  for (const auto& r : rows) {
    c.motion.position = {10.0f, 20.0f, r.z, 1.0f};
    // Taken before the call, so that the commands read back are those of this one shadow.
    const int32_t from = gs->cues.cue[0].write;
    c.DrawShadow(&id, &id, &id, 1.0f);
    const std::vector<RecordedDraw> draws = RecordedDraws(*gs, *tex, 0, from);
    ASSERT_EQ(draws.size(), 1u) << r.z;
    EXPECT_EQ(draws[0].slot, game.gameTextures[kGameTexSystem01]);
    ASSERT_GE(draws[0].vertices.size(), 4u);
    const RecordedVertex& v0 = draws[0].vertices[0];
    const RecordedVertex& v3 = draws[0].vertices[3];
    EXPECT_EQ(v0.a, r.alpha) << r.z;
    EXPECT_FLOAT_EQ(v0.x, 10.0f - r.half) << r.z;
    EXPECT_FLOAT_EQ(v3.y, 20.0f + r.half) << r.z;
    // The blob stays at the height of the ground point, whatever the character's own z.
    EXPECT_FLOAT_EQ(v0.z, 1.0f);
    EXPECT_FLOAT_EQ(v0.u, 0.001953125f);
    EXPECT_FLOAT_EQ(v3.v, 0.998046875f);
  }
  // Nothing for a faded, hidden or flagged character.
  c.motion.position.z = 1.0f;
  // One start position serves all three calls. Each cause is undone before the next is set, so
  // each has to suppress the shadow by itself.
  const int32_t from = gs->cues.cue[0].write;
  c.motion.drawColour.w = 0.0f;
  c.DrawShadow(&id, &id, &id, 1.0f);
  c.motion.drawColour.w = 1.0f;
  c.motion.stateBits = 0x20;
  c.DrawShadow(&id, &id, &id, 1.0f);
  c.motion.stateBits = 0;
  c.motion.actFlagsAll = 0x400000;
  c.DrawShadow(&id, &id, &id, 1.0f);
  EXPECT_TRUE(RecordedDraws(*gs, *tex, 0, from).empty());
  Draws();
}

TEST_F(CharDrawTest, AfterimagesNewestFirstBeforeTheModel) {
  DrawnPlayer p;
  ModelNode* root = Visible(p, 1);
  for (ModelView& view : p.afterimages) {
    // Each snapshot gets its own copy of the model's parts and has to be filled once before it can
    // be drawn.
    ASSERT_EQ(InitModelSubs(&view, root, 0), 1);
    UpdateModelSubs(&view);
  }
  // nextAfterimage is the slot to be written next, so the newest lies just before it and the walk
  // goes backwards with wrap: 0, 2, 1. The alpha is life over initial life, hence 4/8 = 0.5, then
  // 6/8 = 0.75, then 2/8 = 0.25.
  p.nextAfterimage = 1;  // snapshot 0 was written last, then 2, then 1
  const float life[3] = {4.0f, 2.0f, 6.0f};
  for (int i = 0; i < 3; ++i) {
    p.afterimageLife[i] = life[i];
    p.afterimageInitialLife[i] = 8.0f;
  }
  p.Draw(nullptr, nullptr, 0);
  std::vector<SeenDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 4u);
  EXPECT_FLOAT_EQ(draws[0].mul.w, 0.5f);
  EXPECT_FLOAT_EQ(draws[1].mul.w, 0.75f);
  EXPECT_FLOAT_EQ(draws[2].mul.w, 0.25f);
  ExpectRgb(draws[0].mul, 0.5f, 0.5f, 1.0f, "afterimage colour");
  EXPECT_FLOAT_EQ(draws[3].mul.w, 1.0f);  // the model itself

  // A spent one and one never started are skipped.
  p.afterimageLife[0] = 0.0f;
  // An initial life of 0 gives no ratio to fade by, so that slot has to be skipped even though its
  // life is still 6. Slot 1 and the model remain, two draws.
  p.afterimageInitialLife[2] = 0.0f;
  p.Draw(nullptr, nullptr, 0);
  EXPECT_EQ(Draws().size(), 2u);
  // The snapshots were built from root, so they are freed while the model still exists.
  p.FreeAfterimages();
}

TEST_F(CharDrawTest, LightVolumesTwoPassesWithTheirStatesAndConstants) {
  // The set is recognised later by its address; the two numbers just have to be non-zero handles.
  ShaderSet program{};
  program.vertex = 1;
  program.pixel = 2;
  game.lightVolumeShader = &program;
  game.lightVolumeTexture = tex->Create("lightvol", 32, 32, nullptr, nullptr, 0, 0);
  // The vertices stay zeroed because the test looks at states and constants, not at the sphere's
  // shape.
  PolygonVertex sphere[3]{};
  game.sphere = {sphere, 3};

  DrawnChar c;
  Visible(c);
  c.motion.drawColour = {1.0f, 1.0f, 1.0f, 1.0f};
  ModelNode* lamp = Add(c.motion.model, "lamp");
  MatTranslation(lamp->m_world, 1.0f, 2.0f, 3.0f);
  LightSetCalc lights[2]{};
  for (LightSetCalc& l : lights) {
    l.node = lamp;
    l.radius = 2.0f;
    l.attenuation = 0.7f;
    l.colourVector = {0.5f, 0.25f, 0.0f, 1.0f};
    l.dayIndependent = 1;
  }
  lights[0].brightness = 0.0f;  // switched off: no volume
  lights[1].brightness = 2.0f;
  c.motion.lights = lights;
  c.motion.lightCount = 2;

  const Vec4 pixel{9.0f, 8.0f, 7.0f, 6.0f};
  const uint32_t pair[2] = {0x11, 0x22};
  const int32_t from = gs->cues.cue[0].write;
  // Drops the states logged during setup, so that the comparison starts with the first one
  // DrawExtra sends.
  sent.clear();
  EXPECT_EQ(c.DrawExtra(nullptr, nullptr, &pixel, pair, 0), 1);

  // The order is part of the check, since a state sent after its draw would take effect too late.
  // State 0 is set to 1 once in each pass and put back to 0 at the very end.
  const std::vector<CueRenderState> expected = {
      {9, 1, 0},  {7, 1, 0},   {6, 1, 0},   {8, 2, 0},  {18, 1, 1}, {17, 16, 16}, {16, 14, 1}, {15, 16, 16},
      {13, 4, 4}, {19, 1, 0},  {0, 1, 0},   {9, 0, 0},  {7, 0, 0},  {8, 0, 0},    {18, 1, 1},  {17, 17, 17},
      {16, 16, 16}, {13, 3, 3}, {19, 0, 0}, {0, 1, 0},  {0, 0, 0},
  };
  ASSERT_EQ(sent.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(sent[i].state, expected[i].state) << i;
    EXPECT_EQ(sent[i].value1, expected[i].value1) << i;
    EXPECT_EQ(sent[i].value2, expected[i].value2) << i;
  }

  std::vector<std::vector<float>> vertexConstants, pixelConstants;
  int32_t shaderBinds = 0;
  for (const ::CueCommand& command : WaitingCommands(*gs, 0, from)) {
    // Commands without a payload must be passed over before the casts below read through the
    // pointer.
    if (command.payload == nullptr) continue;
    if (command.code == kCueShaderSet && static_cast<const CueShaderSet*>(command.payload)->set == &program)
      ++shaderBinds;
    if (command.code != kCueConstants) continue;
    const auto& k = *static_cast<const CueConstants*>(command.payload);
    const auto* words = static_cast<const float*>(k.words);
    // An upload is recognised by its stage, by starting at register 0 and by its exact length in
    // words. If the layout of either block grows, nothing is collected and the size checks below
    // fail.
    if (k.stage == kStageVertex && k.reg == 0 && k.count == 22) vertexConstants.emplace_back(words, words + 22);
    if (k.stage == kStagePixel && k.reg == 0 && k.count == 9) pixelConstants.emplace_back(words, words + 9);
  }
  // One block per pass for the single lit light; the one switched off uploads nothing.
  ASSERT_EQ(vertexConstants.size(), 2u);
  ASSERT_EQ(pixelConstants.size(), 2u);
  // The second pass reuses the bound shader and changes only states and constants.
  EXPECT_EQ(shaderBinds, 1);  // once, for the one lit light
  // World-view-projection: a scale by the radius moved to the light.
  EXPECT_FLOAT_EQ(vertexConstants[0][0], 2.0f);
  EXPECT_FLOAT_EQ(vertexConstants[0][12], 1.0f);
  EXPECT_FLOAT_EQ(vertexConstants[0][14], 3.0f);
  // Words 16 to 19 follow the matrix: 0.5 x 2 = 1.0 and 0.25 x 2 = 0.5.
  EXPECT_FLOAT_EQ(vertexConstants[0][16], 1.0f);  // the colour x the brightness
  EXPECT_FLOAT_EQ(vertexConstants[0][17], 0.5f);
  uint32_t words[2];
  // The pair travels as raw integer bits in float words, so it is copied out bit for bit;
  // comparing the words as floats would not show the integers.
  std::memcpy(words, &vertexConstants[0][20], sizeof words);
  EXPECT_EQ(words[0], 0x11u);
  EXPECT_EQ(words[1], 0x22u);
  // Index 1 is the second pass. Word 1 is the lamp's y, word 4 the first component of the vector
  // passed in, and word 8 the attenuation.
  EXPECT_FLOAT_EQ(pixelConstants[1][1], 2.0f);  // the light in view space
  EXPECT_FLOAT_EQ(pixelConstants[1][4], 9.0f);
  EXPECT_FLOAT_EQ(pixelConstants[1][8], 0.7f);

  // The scene's suppression keeps lights that follow the hour dark.
  lights[1].dayIndependent = 0;
  main.lightSuppression = 1;
  sent.clear();
  c.DrawExtra(nullptr, nullptr, &pixel, pair, 0);
  // Not even a state change may be sent when no light is left to draw.
  EXPECT_TRUE(sent.empty());
  main.lightSuppression = 0;
  // The lights and the sphere's vertices are locals of this test. The array is destroyed before
  // the character, and the game outlives both, so neither may keep a pointer.
  c.motion.lights = nullptr;
  c.motion.lightCount = 0;
  game.sphere = {};
  Draws();
}

}  // namespace
