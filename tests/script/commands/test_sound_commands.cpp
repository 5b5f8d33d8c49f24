// The sound commands: bridges from script statements to the music
// controller and the sound table.
#include <gtest/gtest.h>

#include "script/event_words.h"
#include "sound/sound_interface.h"
#include "tests/script/commands/command_call.h"
#include "tests/support/game_scene_fixture.h"
#include "tests/support/played_sounds.h"

namespace {

class SoundCommandTest : public GameSceneTest {
protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    played.emplace(game.soundTable);
    // These pointers borrow a member of this fixture and a field of the game's global object.
    // TearDown clears them again, so bgm is not left pointing at music once the fixture is
    // destroyed.
    game.bgm.sound_ = &music;
    game.bgm.musicChannel_ = &game.global->music_channel;
  }
  void TearDown() override {
    game.bgm.sound_ = nullptr;
    game.bgm.musicChannel_ = nullptr;
    played.reset();
    GameSceneTest::TearDown();
  }
  int32_t RunningSEFades() const {
    int32_t n = 0;
    // A slot whose soundId is 0 counts as free, so this is the number of fades still in progress.
    for (const SEFadeSlot& f : game.soundTable.fades) n += f.soundId != 0 ? 1 : 0;
    return n;
  }

  CommandTable commands;
  SoundInterface music;
  std::optional<PlayedSounds> played;
};

TEST_F(SoundCommandTest, EveryCommandFinishesAndGoesOn) {
  for (uint16_t op : {kEvPlayBGM, kEvStopBGM, kEvPlaySE, kEvPlaySE3D, kEvStopSE, kEvSetEnvSEPlayState, kEvPlayBGMB,
                      kEvPlaySELabel, kEvPlaySE3DLabel, kEvStopSELabel, kEvFadeSELabel, kEvFadeBGM, kEvPlayVoice,
                      kEvPlayVoice3D, kEvStopVoice}) {
    const CommandAnswer a = commands.Run(op, {1, 100, 0, 0, 0, 0, 0});
    EXPECT_EQ(a.advance, 1) << op;
    EXPECT_EQ(a.goOn, 1u) << op;
    EXPECT_TRUE(a.sameNext) << op;
  }
}

TEST_F(SoundCommandTest, SoundEffectsAndVoicesReachTheTable) {
  commands.Run(kEvPlaySE, {12, 100, 0});
  commands.Run(kEvPlaySELabel, {13, 100, 0, 5});
  commands.Run(kEvPlaySE3D, {14, 1.0f, 2.0f, 3.0f, 100, 0});
  EXPECT_EQ(played->Ids(), (std::vector<int32_t>{12, 13, 14}));
  // The replay guard drops a repeat within the tick.
  commands.Run(kEvPlaySE, {12, 100, 0});
  EXPECT_EQ(played->Ids().size(), 3u);
}

TEST_F(SoundCommandTest, FadesOfZeroFramesRunOverOneFrame) {
  // A length of 0 is raised to 1, so the fade still has a frame to run in.
  commands.Run(kEvFadeBGM, {40, 0});
  EXPECT_EQ(main.BgmDuckState, 3);
  EXPECT_EQ(game.bgm.fadeStates_[0], 1);
  EXPECT_EQ(game.bgm.fades_[0].length, 1);

  // The slot takes its sound from the second argument, 9. The leading 7 does not end up in
  // soundId.
  commands.Run(kEvFadeSELabel, {7, 9, 100, 0, 0});
  EXPECT_EQ(game.soundTable.fades[0].soundId, 9);
  EXPECT_EQ(game.soundTable.fades[0].length, 1);
}

TEST_F(SoundCommandTest, StopSEMinusOneStopsEveryEffectOtherNegativesNothing) {
  // The fade is 20 frames long and this test runs no ticks, so it cannot end by itself. A count
  // that falls to 0 must come from a stop command.
  commands.Run(kEvFadeSELabel, {7, 9, 100, 0, 20});
  ASSERT_EQ(RunningSEFades(), 1);
  for (int32_t id : {-2, -100}) {
    commands.Run(kEvStopSE, {id});
    EXPECT_EQ(RunningSEFades(), 1) << id;
  }
  commands.Run(kEvStopSE, {-1});
  EXPECT_EQ(RunningSEFades(), 0);
}

TEST_F(SoundCommandTest, StopBGMLeavesNoTrack) {
  // A track is set first, so the -1 below is the command's work and not a start value.
  game.bgm.current_ = 5;
  commands.Run(kEvStopBGM, {0});
  EXPECT_EQ(game.bgm.GetCurrentBGM(), -1);
}

}  // namespace
