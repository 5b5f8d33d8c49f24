// The sound engine as SoundTest starts it, with the engine core and the file
// layer, a game object and game scene whose global object has the test
// folder as its base folder, the script text store with its definition
// pools, and a frame rate of 30 (one measured tick per tick). The game
// object's music controller and sound table are the ones under test; the
// arena must be back as it was at the end.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/file/file_system.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/mem_heap.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "script/expr/definitions.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "shell/paths.h"
#include "shell/system_data.h"
#include "sound/bgm_controller.h"
#include "sound/env_se.h"
#include "sound/sound_table.h"
#include "tests/sound/sound_fixture.h"
#include "tests/support/arena_check.h"
#include "tests/support/sound_table_writer.h"
#include "tests/support/sound_writer.h"
#include "tests/support/test_game.h"

class SoundTableTest : public SoundTest {
protected:
  void SetUp() override {
    SoundTest::SetUp();
    ASSERT_EQ(CoreSystemInit(), 1);
    FileSystemInit();
    free_at_start_ = GetMemHeap().FreeBytes();
    ASSERT_TRUE(DefListPool.Create(kDefListPoolSize, "CSOC_Def", kPoolBelow));
    ASSERT_TRUE(DefTablePool.Create(kDefTablePoolSize, "CSOC_DefSub", kPoolBack));
    world_ = std::make_unique<TestGame>();
    StrCopyTrunc(global().base_folder, (dir_.Path() + "/").c_str(), sizeof global().base_folder);
    previous_base_ = GetPathRing().BaseFolder();
    ASSERT_TRUE(GetPathRing().SetBaseFolder(dir_.Path().c_str()));
    ASSERT_EQ(game().scriptText.InitScriptBase(), 1);
    GetSystemData().SetByte(kSysFrameRate, 0);
    DecodeFrameRate();
  }

  void TearDown() override {
    game().scriptText.ClearScriptBase();
    DefListPool.Clear();
    DefTablePool.Clear();
    world_.reset();
    GetPathRing().SetBaseFolder(previous_base_.c_str());
    ResetFrameStepValues();
    EXPECT_EQ(GetMemHeap().FreeBytes(), free_at_start_) << "arena blocks left behind";
    EXPECT_EQ(CheckArena(GetMemHeap()), "");
    FileSystemExit();
    CoreSystemExit();
    SoundTest::TearDown();
  }

  CGLOBAL& global() { return *GetGlobalObject(); }
  CGame& game() { return *world_->game; }
  GameMain& scene() { return *world_->main; }
  SoundTable& table() { return game().soundTable; }
  BGMController& bgm() { return game().bgm; }

  // The SE table, and the sound table built from it with a distance factor
  // of 10.
  void BuildTable(const std::vector<SeEntry>& entries) {
    Write("text/setbl.tbb", MakeSeTable(entries));
    ASSERT_EQ(table().GetVoiceTable(10.0f), 1);
  }
  // A mono 16-bit file at a steady level, one second at 22,050 Hz unless
  // told otherwise.
  std::string LevelFile(const std::string& relative, uint32_t frames = 22050, int16_t level = 1000) {
    return Write(relative, MakeWav({.rate = 22050, .data = Pcm16(std::vector<int16_t>(frames, level))}));
  }
  // Writes a language file of the test folder.
  std::string WriteLang(const std::string& relative, const std::string& text) {
    return Write("lang/ja/" + relative, std::vector<uint8_t>(text.begin(), text.end()));
  }

  // The first effect channel playing the sound id, or -1.
  static int ChannelOf(int32_t sound_id) {
    for (int i = 0; i < kEffectChannels; ++i) {
      if (Effect(i).IsPlaying() && Effect(i).SoundId() == sound_id) return i;
    }
    return -1;
  }

private:
  std::unique_ptr<TestGame> world_;
  std::string previous_base_;
  uint32_t free_at_start_ = 0;
};
