// The program started on the sample data, as the run function has it when
// its frames begin: the base folder, touch emulation and input, the sound
// engine (its timer manual, so that requests wait in the ring for the test
// to read), the game's resources and the boot scene installed. Frames run at
// 30 a second, one tick each. TearDown runs the run function's shut-down,
// which must leave nothing behind.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/memory/mem_heap.h"
#include "game/scene/game.h"
#include "input/input_mgr.h"
#include "input/key_config.h"
#include "platform/gpu/gpu.h"
#include "platform/input/input.h"
#include "platform/input/key_codes.h"
#include "platform/os.h"
#include "shell/global.h"
#include "shell/paths.h"
#include "sound/sound_engine.h"
#include "tests/support/arena_check.h"
#include "tests/support/sample_folder.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/started_program.h"

class SceneTest : public ShellTest {
protected:
  static constexpr uint64_t kFrameMicro = 33334;

  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_FALSE(Data().empty());
    platform::gpu::headless::Reset();
    platform::UseManualClock(true, 1000000);
    global = StartProgram();
    ASSERT_NE(global, nullptr);
    ResetKeyConfig();
    StartInput(nullptr, nullptr);
    global->kernel.ShowGameWindow();
    const std::string& data = Data();
    global->paths.SetTexDir(data.c_str());
    global->paths.SetObjDir(data.c_str());
    global->paths.SetAltDir(data.c_str());
    global->paths.SetDataDir(data.c_str());
    GetPathRing().SetBaseFolder(data.c_str());
    StrCopyTrunc(global->base_folder, (data + "/").c_str(), sizeof(global->base_folder));
    global->RestartTouchInput();
    global->sound.Init(nullptr, 0);
    game = global->game;
    game->LoadResources();
    TakeSounds();
    free_after_start_ = GetMemHeap().FreeBytes();
  }

  void TearDown() override {
    if (global != nullptr) global->ShutDown();
    platform::UseManualClock(false);
    ShellTest::TearDown();
  }

  static const std::string& Data() { return SampleDataFolder(); }

  // One frame of 1/30 second; false when the program is to end.
  bool Frame() {
    platform::AdvanceManualClock(kFrameMicro);
    return global->FrameStep();
  }
  // Frames until the scene state word holds the value, at most `limit`.
  bool FramesUntilState(uint16_t state, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (game->sceneState == state) return true;
      if (!Frame()) return false;
    }
    return game->sceneState == state;
  }

  // Holds the key down from the next poll on (0 lets it go).
  static void Key(uint8_t code, bool down) { platform::input::Headless().keys[code] = down ? 0x80 : 0; }
  // One frame with the key newly down, then one with it up again.
  void Press(uint8_t code) {
    Key(code, true);
    Frame();
    Key(code, false);
    Frame();
  }

  // The sound effects asked for since the last call, by file name, oldest
  // first; the requests leave the ring.
  static std::vector<std::string> TakeSounds() {
    SoundEngine& e = GetSoundEngine();
    std::vector<std::string> names;
    const uint8_t tail = e.tail.load();
    for (uint8_t i = e.head.load(); i != tail; ++i) {
      const SoundRequest& r = e.ring[i];
      if (r.code != kSoundRequestEffect) continue;
      const std::string name = r.name;
      names.push_back(name.substr(name.find_last_of('/') + 1));
    }
    e.head.store(tail);
    return names;
  }

  CGLOBAL* global = nullptr;
  CGame* game = nullptr;
  size_t free_after_start_ = 0;
};
