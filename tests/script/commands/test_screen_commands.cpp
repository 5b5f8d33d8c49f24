// The screen, effect and movie commands: the cross-fade under a held skip,
// fog, HDR blends, the effect block, the effect-file slots, stopping
// effects, overlay and zapping, and the movie textures' sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/memory/mem_alloc.h"
#include "effect/efx_library.h"
#include "effect/scene_fade.h"
#include "effect/weather.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/mmv3.h"
#include "render/tex_mgr_y.h"
#include "shell/paths.h"
#include "model/model_node.h"
#include "script/commands/screen_commands.h"
#include "script/event_words.h"
#include "tests/script/commands/command_call.h"
#include "tests/support/defined_effects.h"
#include "tests/support/global_fixture.h"
#include "tests/support/movie_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/game_scene_fixture.h"
#include "tests/support/model_tree_builder.h"

namespace {

// Runs the screen commands against a game scene and checks the records they fill: fades, fog,
// post-filter blends, effects, weather, overlay and zapping. Most commands only set up a record
// whose length and targets later frames consume, so the tests read it straight after the command.
// Blends start from the values in force at that moment, and a length of zero becomes one frame. A
// second fixture starts a program with a temporary data folder, because movie commands need real
// files and a texture manager.
class ScreenCommandTest : public GameSceneTest {
protected:
  const char* EffectName(int32_t slot) const { return main.scriptEffectNames[slot]; }

  CommandTable commands{&InstallScreenCommands};
};

// A hold below 45 keeps the length, from 45 it is halved and from 90 quartered, with the remainder
// cut: 30 becomes 15 or 7. The fade's total is one more than its frames, and its count has already
// gone down by one.
TEST_F(ScreenCommandTest, CrossFadeShortensUnderAHeldSkipAndGoesOnNextFrame) {
  struct Case {
    int32_t frames;
    int8_t hold;
    int32_t fadeFrames;
  } cases[] = {{30, 0, 30}, {30, 44, 30}, {30, 45, 15}, {30, 60, 15}, {30, 89, 15}, {30, 90, 7}, {30, 100, 7}, {3, 0, 3}};
  for (const Case& c : cases) {
    main.ffHold = c.hold;
    const CommandAnswer a = commands.Run(kEvCrossFade, {c.frames});
    EXPECT_EQ(game.sceneFade.mode, 4);
    EXPECT_EQ(game.sceneFade.total, static_cast<float>(c.fadeFrames + 1)) << c.frames << " " << int(c.hold);
    EXPECT_EQ(game.sceneFade.count, static_cast<float>(c.fadeFrames - 1)) << "one step taken";
    EXPECT_EQ(a.advance, 1);
    // Zero makes the script wait for the next frame, so the fade is under way before the following
    // command runs.
    EXPECT_EQ(a.goOn, 0u);
  }
}

// The cut itself is the graphics kernel's: it captures the frame before and
// blends it away over the fade's frames.
TEST_F(ScreenCommandTest, CrossFadeStartsTheKernelsScreenCrossFade) {
  SceneFadeInit(&game.sceneFade);
  GraphicSystem& kernel = game.global->kernel;
  // The fade reaches the kernel through this pointer; without it the checks below would read a
  // kernel that the command never touched.
  ASSERT_EQ(game.sceneFade.kernel, &kernel);
  kernel.crossfade_total = kernel.crossfade_remaining = 0.0f;
  kernel.crossfade_capture = 0;
  main.ffHold = 0;
  commands.Run(kEvCrossFade, {30});
  // The kernel gets the plain 30 frames, not the 31 that the scene fade keeps as its total.
  EXPECT_EQ(kernel.crossfade_total, 30.0f);
  EXPECT_EQ(kernel.crossfade_remaining, 30.0f);
  EXPECT_EQ(kernel.crossfade_capture, 1);
  // Clears the request again, so no capture or blend is left pending in the kernel after the test.
  kernel.crossfade_total = kernel.crossfade_remaining = 0.0f;
  kernel.crossfade_capture = 0;
}

// A fade of one frame is over after its first step, so the floor shows
// only in the length.
TEST(CrossFade, NeverShorterThanOneFrame) {
  // A quarter of 2 cuts to 0, and half of -4 is -2; both are lifted to 1.
  EXPECT_EQ(CrossFadeFrames(2, 90), 1);
  EXPECT_EQ(CrossFadeFrames(0, 0), 1);
  EXPECT_EQ(CrossFadeFrames(-4, 50), 1);
}

TEST_F(ScreenCommandTest, FadesStartAndStepOnceAndTheColourTakesLowBytes) {
  commands.Run(kEvFadeOut, {0, 10});
  EXPECT_EQ(game.sceneFade.mode, 2);
  // A fade-out counts upward from 0, so 1 is the state after the step the command itself takes.
  EXPECT_EQ(game.sceneFade.count, 1.0f);
  // Values outside a byte wrap and are not clamped: 0x1FF and -1 both end as 0xFF.
  commands.Run(kEvSetFadeColor, {0x1FF, 0x80, -1});
  EXPECT_EQ(game.sceneFade.colour[0], 0xFF);
  EXPECT_EQ(game.sceneFade.colour[1], 0x80);
  EXPECT_EQ(game.sceneFade.colour[2], 0xFF);
}

// After the four colours come near and far in turn, one pair for each phase: 3 and 4 belong to
// phase 1, 7 and 8 to phase 3. The last argument is the length.
TEST_F(ScreenCommandTest, SetFogFillsTheTargetFromThePairsAndBlendsOverAtLeastOneFrame) {
  ModelNode* map = model_tree::Root("map");
  // The blend starts from the fog now in force, and its near and far distances are read from the
  // map model's light parameters.
  map->m_lightparam.z = 12.0f;
  map->m_lightparam.w = 340.0f;
  main.mapRecord.models[0] = map;
  main.fogOverride.lightColour[0] = 1.0f;
  main.fogOverride.lightColour[1] = 0.5f;
  main.fogOverride.lightColour[2] = 0.0f;
  commands.Run(kEvSetFog, {0x102030, 0x7F405060, 3, 4, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 0});
  const FogOverride& fog = main.fogOverride;
  EXPECT_EQ(fog.framesLeft, 1.0f);
  EXPECT_EQ(fog.active, 1);
  // The top byte of a phase colour is forced to 0xFF, whatever the script passed, as the 0x7F of
  // the second one shows.
  EXPECT_EQ(fog.phaseColours[0], 0xFF102030u);
  EXPECT_EQ(fog.phaseColours[1], 0xFF405060u);
  EXPECT_EQ(fog.phaseNear[1], 3.0f);
  EXPECT_EQ(fog.phaseFar[1], 4.0f);
  EXPECT_EQ(fog.phaseFar[3], 8.0f);
  EXPECT_EQ(fog.colour[0], 255);
  // The current light colour is turned into bytes by cutting: 0.5 times 255 is 127.5, which gives
  // 127.
  EXPECT_EQ(fog.colour[1], 127);
  EXPECT_EQ(fog.currentNear, 12.0f);
  EXPECT_EQ(fog.currentFar, 340.0f);
  EXPECT_EQ(main.mapRecord.fogMode, 2);
  commands.Run(kEvSetFog, {0, 0, 0, 0, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 25});
  EXPECT_EQ(fog.framesLeft, 25.0f);
  // The scene lets go of the model before it is freed, so its teardown finds no dangling pointer.
  main.mapRecord.models[0] = nullptr;
  model_tree::Free(map);
}

TEST_F(ScreenCommandTest, HdrCommandsBlendFromTheCurrentValues) {
  PostFilterParams& p = main.postFilter;
  p.baseLum = 0.6f;
  p.softFocus = 0.2f;
  p.dofLevel = 9.0f;
  commands.Run(kEvChangeHDRSoftFocus, {2, 0.8f, 0});
  // A length of 0 is raised to 1, so the blend still has a frame in which to reach its target.
  EXPECT_EQ(p.transitions[1].frames, 1u);
  EXPECT_EQ(p.transitions[1].counter, 1.0f);
  EXPECT_EQ(p.transitions[1].kind, 2);
  EXPECT_EQ(p.transitions[1].from, 0.2f);
  EXPECT_EQ(p.transitions[1].to, 0.8f);
  EXPECT_EQ(p.transitions[0].frames, 0u) << "the other channels stay";
  commands.Run(kEvResetHDRParam, {1, 20});
  // Channels 0 to 2 are base luminance, soft focus and depth of field. Soft focus still starts
  // from 0.2 because the earlier blend toward 0.8 was replaced before any step ran.
  const float from[3] = {0.6f, 0.2f, 9.0f}, to[3] = {0.3f, 0.1f, 15.0f};
  for (int32_t c = 0; c < 3; ++c) {
    EXPECT_EQ(p.transitions[c].from, from[c]) << c;
    EXPECT_EQ(p.transitions[c].to, to[c]) << c;
    EXPECT_EQ(p.transitions[c].frames, 20u) << c;
    EXPECT_EQ(p.transitions[c].kind, 1) << c;
  }
}

// Bits combine by priority. 0x20 with 0x01 lifts grade 1 to 2, and 0xC0 gives 4 where 0x40 alone
// gives 3. 0x02 wins over 0x08, so 0x0A has the same class as 0x02. The class flags come from the
// second number shifted down by 12: 0x3000 gives 3.
TEST_F(ScreenCommandTest, EffectFlagsBecomeTheBlocksClassBytes) {
  DefinedEffects effects(game.efx, {500});
  struct Case {
    int32_t flags;
    int32_t m;
    uint8_t grade, hitClass, param, classFlags;
  } cases[] = {
      {0x00, 0, 0, 0, 0, 0},          {0x01, 0, 1, 0, 0, 0},           {0x21, 0, 2, 0, 0, 0},
      {0xC0, 0, 4, 0, 0, 0},          {0x40, 0, 3, 0, 0, 0},           {0x02, 0, 0, 8, 3, 0},
      {0x0A, 0, 0, 8, 3, 0},          {0x08, 0, 0, 7, 10, 0},          {0x100, 0, 0, 5, 254, 0},
      {0x104, 0, 0, 5, 255, 0},       {0x10, 0x3000, 0, 0, 0, 3},      {0x00, 0x7F000, 0, 0, 0, 0x7F},
  };
  for (const Case& c : cases) {
    // Emptying the slots before each case leaves a single live effect, so the search below can't
    // pick up one from an earlier case.
    EfxResetAll(&game.efx);
    commands.Run(kEvEffect, {500, 1.0f, 2.0f, 3.0f, 6, 2.5f, c.flags, c.m, 9});
    const EfxObject* o = nullptr;
    for (const EfxSlot& slot : game.efx.slots)
      if (slot.def != nullptr) o = slot.object;
    ASSERT_NE(o, nullptr) << c.flags;
    const EffectHitInfo& info = o->hitInfo;
    EXPECT_EQ(info.side, 6);
    EXPECT_EQ(info.power, 2.5f);
    EXPECT_EQ(info.attributes, 9u);
    EXPECT_EQ(info.baseAttributes, 9u);
    EXPECT_EQ(info.valueG, 1.0f);
    EXPECT_EQ(info.stunMultiplier, 1.0f);
    // A script effect has no character behind it, so code that handles its hits must cope with a
    // null attacker.
    EXPECT_EQ(info.attacker, nullptr);
    EXPECT_EQ(info.hitGrade, c.grade) << c.flags;
    EXPECT_EQ(info.hitClass, c.hitClass) << c.flags;
    EXPECT_EQ(info.hitClassParam, c.param) << c.flags;
    EXPECT_EQ(info.classFlags, c.classFlags) << c.flags << " " << c.m;
  }
}

TEST_F(ScreenCommandTest, StopEffectMinusOneRemovesEveryLiveEffect) {
  DefinedEffects effects(game.efx, {500, 600});
  commands.Run(kEvEffect, {500, 0.0f, 0.0f, 0.0f, 0, 1.0f, 0, 0, 0});
  commands.Run(kEvEffect2, {600, 0.0f, 0.0f, 0.0f, 90.0f, 0, 1.0f, 0, 0, 0});
  const Vec4 at{};
  // Made directly through the game and not by a command, to show that -1 reaches effects the
  // script did not start.
  game.CreateEffectObj(600, &at, nullptr, nullptr, nullptr, 0.0f, nullptr, 0, -1, 0, nullptr, nullptr, 1.0f);
  // Without three live effects here, the empty list at the end would prove nothing.
  ASSERT_EQ(effects.Live().size(), 3u);
  commands.Run(kEvStopEffect, {-1, "", 0});
  EXPECT_TRUE(effects.Live().empty());
}

TEST_F(ScreenCommandTest, LoadEffectStoresTheNameWithoutItsExtensionAndANinthIsIgnored) {
  DefinedEffects effects(game.efx, {});
  commands.Run(kEvLoadEffect, {"fire.ite"});
  EXPECT_STREQ(EffectName(0), "fire");
  commands.Run(kEvLoadEffect, {"a_very_long_effect_name"});
  // Fifteen characters remain, which leaves room for the terminator in a slot of sixteen.
  EXPECT_STREQ(EffectName(1), "a_very_long_eff") << "cut to a slot";
  // Slots 0 and 1 are taken, so this fills 2 to 7 and the table of eight is full. The temporary
  // string lives until the end of the statement, long enough for the command to read it.
  for (int32_t n = 2; n < 8; ++n) commands.Run(kEvLoadEffect, {("e" + std::to_string(n)).c_str()});
  commands.Run(kEvLoadEffect, {"ninth"});
  for (int32_t n = 2; n < 8; ++n) EXPECT_EQ(EffectName(n), "e" + std::to_string(n));
  commands.Run(kEvReleaseEffect, {"fire.xyz"});
  EXPECT_STREQ(EffectName(0), "") << "released by its name without the extension";
  // The first free slot is used, so the new name lands in slot 0 and not behind the others.
  commands.Run(kEvLoadEffect, {"ninth"});
  EXPECT_STREQ(EffectName(0), "ninth") << "the freed slot is taken again";
}

// After the type come four vectors of three, then two angles in degrees: mean velocity, velocity
// spread, acceleration, turbulence, rotation spread and spin. Interval, size and stretch are not
// passed and come from the type.
TEST_F(ScreenCommandTest, WeatherTakesTheTypesFloatsAndChangesKeepWhatTheyDoNotName) {
  commands.Run(kEvSet3DParticle,
               {2, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 90.0f, 45.0f});
  ParticleParams p{};
  // The parameters are copied out, so they must be fetched again after every change.
  Particle3DGetParam(&p, nullptr);
  EXPECT_EQ(p.interval, 2.0f);
  EXPECT_EQ(p.size, 0.1f);
  EXPECT_EQ(p.stretch, 1.0f);
  EXPECT_EQ(p.meanVelocity[2], 3.0f);
  EXPECT_EQ(p.meanVelocity[3], 0.0f);
  EXPECT_EQ(p.velocitySpread[0], 4.0f);
  EXPECT_EQ(p.turbulence[2], 12.0f);
  EXPECT_FLOAT_EQ(p.rotationSpread, 90.0f * 0.0174533f);

  // Only the four vectors are replaced. The angles pass through unchanged, which would fail if
  // radians were converted as degrees a second time.
  commands.Run(kEvChange3DParticleVec,
               {0, 21.0f, 22.0f, 23.0f, 24.0f, 25.0f, 26.0f, 27.0f, 28.0f, 29.0f, 30.0f, 31.0f, 32.0f});
  Particle3DGetParam(&p, nullptr);
  EXPECT_EQ(p.acceleration[0], 27.0f);
  EXPECT_EQ(p.interval, 2.0f);
  EXPECT_FLOAT_EQ(p.rotationSpread, 90.0f * 0.0174533f) << "a round trip keeps the angles";
  EXPECT_FLOAT_EQ(p.spin, 45.0f * 0.0174533f);

  commands.Run(kEvChange3DParticleParam, {0, 5.0f, 6.0f, 7.0f, 30.0f, 60.0f});
  Particle3DGetParam(&p, nullptr);
  EXPECT_EQ(p.interval, 5.0f);
  EXPECT_EQ(p.stretch, 7.0f);
  EXPECT_FLOAT_EQ(p.spin, 60.0f * 0.0174533f);
  EXPECT_EQ(p.acceleration[0], 27.0f);
  // Particle state is reached through free functions and not through the scene, so it is reset
  // here to keep it out of later tests.
  PSystemResetAll();
}

TEST_F(ScreenCommandTest, OverlayAndZappingRecordsFollowTheirCommands) {
  commands.Run(kEvSetOverlay, {3, 20, 1, 0.5f, 0.25f, 4, 5, 6});
  const OverlayController& o = main.screenOverlay;
  EXPECT_EQ(o.picture, 3u);
  EXPECT_EQ(o.fadeTime, 20.0f);
  EXPECT_EQ(o.layoutMode, 1);
  EXPECT_EQ(o.scrollSpeedY, 0.25f);
  EXPECT_EQ(o.frameCount, 4);
  EXPECT_EQ(o.valueB, 6u);
  EXPECT_EQ(o.stopping, 0u);
  // Stopping keeps the overlay's record and marks it, with a fade time of its own in place of the
  // 20 it started with.
  commands.Run(kEvStopOverlay, {10});
  EXPECT_EQ(o.stopping, 1u);
  EXPECT_EQ(o.fadeTime, 10.0f);

  commands.Run(kEvStartZapping, {2, 0.75f});
  EXPECT_EQ(main.zapping.active, 1u);
  EXPECT_EQ(main.zapping.frames, 2);
  EXPECT_EQ(main.zapping.strength, 0.75f);
  commands.Run(kEvStopZapping, {9});
  EXPECT_EQ(main.zapping.active, 0u);
  EXPECT_EQ(main.zapping.frames, 9);
  // Stopping also loads the timer with the new length, so the effect can run out over 9 frames
  // although it is no longer active.
  EXPECT_EQ(main.zapping.timer, 9.0f);
}

// Movie textures on a started program, the data folder a temporary one.
class MovieTextureTest : public GlobalTest {
protected:
  void SetUp() override {
    GlobalTest::SetUp();
    StartPlay(0).game = game;
    // Remembered before the folder is switched. The teardown runs even when the assertion below
    // fails, and it then still has the right folder to put back.
    previousBase_ = GetPathRing().BaseFolder();
    ASSERT_TRUE(GetPathRing().SetBaseFolder(dir.Path().c_str()));
  }
  void TearDown() override {
    for (SceneMoviePlayer& m : scene->moviePlayers) {
      if (m.player != nullptr) {
        // Closing comes before freeing because it still works on the player's memory.
        Mmv3Close(m.player);
        MemFree(m.player);
      }
      // Handle 0 is a valid texture; only negative values mean none.
      if (m.texture >= 0) game->texMgr->Release(m.texture, 1);
    }
    // The textures of replaced movies wait in the deferred-release queue.
    global->AtodeFlush(1);
    GetPathRing().SetBaseFolder(previousBase_.c_str());
    GlobalTest::TearDown();
  }
  // Encodes a small real movie into the temporary folder. The name is relative to that folder, so
  // a command can be given the same string.
  void WriteMovie(const std::string& name, int width, int height) {
    const std::vector<Rgba> palette = {{0, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    const auto pictures = MakeMoviePictures(width, height, 1, 3, 4);
    dir.Write(name, WriteMmv3(EncodeMmv3(pictures, width, height, kMmv3LzwCoding, palette)));
  }

  TempDir dir;
  CommandTable commands{&InstallScreenCommands};

private:
  std::string previousBase_;
};

// Each side is rounded up on its own, so 300 by 100 becomes 512 by 128, and 1000 is held at 512.
// Mode 4 sets the order flag, which the later call with mode 1 clears.
TEST_F(MovieTextureTest, PlayMMVGivesEachMovieAPowerOfTwoTextureOfAtMost512) {
  WriteMovie("visual/a.mv3", 300, 100);
  WriteMovie("visual/b.mv3", 1000, 1000);
  commands.Run(kEvPlayMMV, {"visual/a.mv3", "visual/b.mv3", 4});
  for (int32_t slot = 0; slot < 2; ++slot) {
    const SceneMoviePlayer& m = scene->moviePlayers[slot];
    ASSERT_NE(m.player, nullptr) << slot;
    ASSERT_GE(m.texture, 0) << slot;
    EXPECT_EQ(m.layout, 1) << "mode 4 is mode 1 with the flag";
    EXPECT_EQ(m.order, 1);
  }
  EXPECT_EQ(game->texMgr->GetWidth(scene->moviePlayers[0].texture), 512);
  EXPECT_EQ(game->texMgr->GetHeight(scene->moviePlayers[0].texture), 128);
  EXPECT_EQ(game->texMgr->GetWidth(scene->moviePlayers[1].texture), 512);
  EXPECT_EQ(game->texMgr->GetHeight(scene->moviePlayers[1].texture), 512);

  // A name without a file leaves its slot as it was; a new movie in a slot
  // gets a texture of its own while the old one waits for its release.
  const SceneMoviePlayer before = scene->moviePlayers[1];
  const int32_t oldTexture = scene->moviePlayers[0].texture;
  WriteMovie("visual/c.mv3", 64, 32);
  commands.Run(kEvPlayMMV, {"visual/c.mv3", "visual/none.mv3", 1});
  EXPECT_EQ(scene->moviePlayers[1].player, before.player);
  EXPECT_EQ(scene->moviePlayers[1].texture, before.texture);
  // The old texture still holds its handle until the deferred release, so the new one can't be
  // given the same number.
  EXPECT_NE(scene->moviePlayers[0].texture, oldTexture);
  EXPECT_EQ(game->texMgr->GetWidth(scene->moviePlayers[0].texture), 64);
  EXPECT_EQ(scene->moviePlayers[0].order, 0);
}

// The side is the smallest power of two that holds the size, up to 512: 65 goes to 128, 64 stays,
// and 513 gives 512, so a larger movie does not fit its texture at full size.
TEST(MovieTexture, SidesArePowersOfTwoUpTo512) {
  struct Case {
    int32_t size, side;
  } cases[] = {{300, 512}, {100, 128}, {1000, 512}, {512, 512}, {513, 512}, {64, 64}, {65, 128}, {1, 1}};
  for (const Case& c : cases) EXPECT_EQ(MovieTextureSide(c.size), c.side) << c.size;
}

}  // namespace
